#pragma once
#include <QObject>

struct Context;

class LineFeed : public QObject {
    Q_OBJECT
public:
    explicit LineFeed(Context &context);
};
