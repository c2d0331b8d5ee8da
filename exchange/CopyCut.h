#pragma once
#include <QObject>

struct Context;

class CopyCut : public QObject {
    Q_OBJECT
public:
    explicit CopyCut(Context &context);
};
