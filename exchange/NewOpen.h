#pragma once
#include <QObject>

struct Context;

class NewOpen : public QObject {
    Q_OBJECT
public:
    explicit NewOpen(Context &context);
};
