#pragma once
#include <QObject>

struct Context;

class Paste : public QObject {
    Q_OBJECT
public:
    explicit Paste(Context &context);
};
