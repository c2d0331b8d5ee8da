#pragma once
// A field's panel (its base and rounded, antialiased frame) drawn by the style
// once per size, state and palette and copied from then on: drawn afresh it
// costs many times the text of a field that changes with every reading.

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QProxyStyle>

class QLineEdit;

class CachedPanelStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit CachedPanelStyle(QStyle *base);

    // Gives the fields a style of the application's own kind, owned by owner.
    // Fields are left as they are where that kind cannot be made again by name.
    static void applyTo(const QList<QLineEdit *> &fields, QObject *owner);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    struct PanelKey {
        qint64 palette;
        int group;
        int state;
        int direction;
        QSize size;
        qreal pixelRatio;
        int lineWidth;
        int midLineWidth;
        int features;
        int hints;
        friend bool operator==(const PanelKey &a, const PanelKey &b);
    };

private:
    mutable QHash<PanelKey, QPixmap> m_panels;
};

size_t qHash(const CachedPanelStyle::PanelKey &key, size_t seed = 0);
