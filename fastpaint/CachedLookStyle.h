#pragma once
// Looks a style draws at a cost far beyond copying them, drawn once per size,
// state and palette and copied from then on: a field's panel (its base and
// rounded, antialiased frame), drawn afresh costs many times the text of a
// field that changes with every reading; a progress bar's long lines and
// gradients wake the painting threads, and the idle bar is drawn again after
// every command on the sheet. The pictures are kept in the PaintCache.

#include <QList>
#include <QProxyStyle>

class QPainter;
class QStyleOption;
class QWidget;

class CachedLookStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit CachedLookStyle(QStyle *base);

    // Gives the widgets a style of the application's own kind, owned by owner.
    // Widgets are left as they are where that kind cannot be made again by name,
    // or plain painting is asked for.
    static void applyTo(const QList<QWidget *> &widgets, QObject *owner);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

