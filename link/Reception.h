#pragma once
#include <QObject>

struct Context;

class Reception : public QObject {
    Q_OBJECT
public:
    explicit Reception(Context &context);
};
