#pragma once
#include <QObject>

struct Context;

class PortControl : public QObject {
    Q_OBJECT
public:
    explicit PortControl(Context &context);
};
