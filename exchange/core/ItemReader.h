#pragma once
// Reads a comma-separated text item by item. Blanks before an item are
// skipped. A quoted item runs to its closing quote, commas and line ends
// included, a doubled quote standing for one; anything between the closing
// quote and the next separator is dropped. Any other item runs up to the next
// comma or line end (CR LF, CR or LF), blanks after it kept. The separator is
// consumed with the item; an item may begin right after a last comma at the end.

#include <QString>
#include <QStringView>
#include <optional>

namespace exchange {

class ItemReader {
public:
    explicit ItemReader(QStringView text) : m_text(text) {}

    // The next item, or nullopt when the text has no more.
    std::optional<QString> next();

private:
    QString quotedItem();
    void skipToSeparator();
    void consumeSeparator();

    QStringView m_text;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
    QString m_lastPlain; // the last unquoted item
};

} // namespace exchange
