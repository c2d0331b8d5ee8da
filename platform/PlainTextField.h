#pragma once
// A one-line field whose text, when it is short printable ASCII shown whole
// and the field is not being edited, is drawn from the font's glyph table
// instead of by the field's text engine: a field showing each new reading
// repainted for more than the reading's whole handling. It looks exactly as
// the plain field does; anything else is drawn by the plain field itself.

#include "platform/PlainGlyphs.h"

#include <QLineEdit>
#include <optional>

class PlainTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit PlainTextField(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool paintPlainly();

    std::optional<PlainGlyphs> m_glyphs; // for the field's font
};
