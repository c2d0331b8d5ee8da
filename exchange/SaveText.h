#pragma once
#include <QObject>

struct Context;

class SaveText : public QObject {
    Q_OBJECT
public:
    explicit SaveText(Context &context);
};
