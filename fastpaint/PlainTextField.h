#pragma once
// A one-line field whose text, when it is short printable ASCII shown whole
// and the field is not being edited, is drawn from the font's glyph table
// instead of by the field's text engine: a field showing each new reading
// repainted for more than the reading's whole handling. It looks exactly as
// the plain field does; anything else is drawn by the plain field itself.

#include "fastpaint/PlainGlyphs.h"

#include <QLineEdit>
#include <optional>

class PlainTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit PlainTextField(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool paintPlainly(QPainter &painter);
    // The flat colour the parent fills this field's place with, when nothing
    // else shows under it: the field then paints its whole place itself, and
    // the window is spared painting the parent first at every reading.
    std::optional<QColor> flatBackdrop() const;
    void takeBackdrop();

    std::shared_ptr<const PlainGlyphs> m_glyphs; // for the field's font
    std::optional<QColor> m_backdrop;
};
