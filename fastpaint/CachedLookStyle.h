#pragma once
// Looks a style draws at a cost far beyond copying them, drawn once per size,
// state and palette and copied from then on: a field's panel (its base and
// rounded, antialiased frame), drawn afresh costs many times the text of a
// field that changes with every reading; a progress bar's long lines and
// gradients wake the painting threads, and the idle bar is drawn again after
// every command on the sheet.

#include <QFont>
#include <QHash>
#include <QList>
#include <QPixmap>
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

    // What any kept look depends on: the option's palette, state, direction and
    // size, and the painter's device and hints.
    struct LookKey {
        qint64 palette;
        int group;
        int state;
        int direction;
        QSize size;
        qreal pixelRatio;
        int hints;
        LookKey(const QStyleOption &option, const QPainter &painter);
        friend bool operator==(const LookKey &a, const LookKey &b);
    };
    struct PanelKey {
        LookKey look;
        int lineWidth;
        int midLineWidth;
        int features;
        friend bool operator==(const PanelKey &a, const PanelKey &b);
    };
    struct BarKey {
        LookKey look;
        int minimum, maximum, progress;
        QString text;
        int textAlignment;
        bool textVisible, invertedAppearance, bottomToTop;
        QFont font;
        friend bool operator==(const BarKey &a, const BarKey &b);
    };

private:
    mutable QHash<PanelKey, QPixmap> m_panels;
    mutable QHash<BarKey, QPixmap> m_bars;
};

size_t qHash(const CachedLookStyle::LookKey &key, size_t seed = 0);
size_t qHash(const CachedLookStyle::PanelKey &key, size_t seed = 0);
size_t qHash(const CachedLookStyle::BarKey &key, size_t seed = 0);
