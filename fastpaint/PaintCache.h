#pragma once
// Everything the fast painting keeps between paints, in one place with one
// bound: pictures of what a style or the sheet drew (panels, progress bars,
// header sections and their shadings, scroll bars and their parts, cells), the
// layouts of the sheet's texts and the fonts' glyph tables.
//
// Bound: limit() bytes in all. A picture costs its pixels' bytes, any entry a
// fixed Overhead beside, and a table what its maker says it costs; when an
// entry would go past the bound, those used least recently are let go first.
// The default holds every label and cell picture of a screenful many times
// over; what is let go is only drawn again, as it was the first time.
//
// Why one: pictures of sizes, palettes and fonts changed again and again
// would otherwise grow without end, and a bound per kind of picture let each
// kind empty itself when full. Painting happens on the GUI thread only.

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <memory>
#include <type_traits>

class QFont;

class PaintCache {
public:
    static constexpr qsizetype DefaultLimit = 32 * 1024 * 1024;
    static constexpr qsizetype Overhead = 128;

    // What is kept under a key: a picture, an image, and whatever its user
    // needs beside them (a label's room and ink, a table).
    struct Entry {
        QPixmap pixmap;
        QImage image;
        std::shared_ptr<void> extra;
    };

    // The one key type: the kind of entry, then what it depends on, as bytes.
    class Key {
    public:
        explicit Key(const char *kind) : m_bytes(kind) { m_bytes.append('\0'); }
        template <typename T>
        Key &operator<<(const T &value)
        {
            static_assert(std::is_trivially_copyable_v<T>, "a value as its bytes");
            m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
            return *this;
        }
        Key &operator<<(const QString &text);
        Key &operator<<(const QFont &font);
        const QByteArray &bytes() const { return m_bytes; }

    private:
        QByteArray m_bytes;
    };

    // The program's cache; never destroyed, as the fonts of its glyph tables
    // must not be let go after the application.
    static PaintCache &instance();

    explicit PaintCache(qsizetype limit = DefaultLimit);

    // The entry kept under key, now the most recently used; nullptr when
    // none. Valid until the next insert.
    const Entry *find(const Key &key) const;
    // Keeps entry under key, letting go of others to stay within the limit;
    // extraCost is what the entry holds beside its pictures, in bytes.
    void insert(const Key &key, Entry entry, qsizetype extraCost = 0);

    // What a picture held beside an entry's own costs.
    static qsizetype bytes(const QPixmap &picture);

    qsizetype limit() const { return m_entries.maxCost(); }
    // A smaller limit lets go of entries at once.
    void setLimit(qsizetype bytes) { m_entries.setMaxCost(bytes); }
    qsizetype cost() const { return m_entries.totalCost(); }
    qsizetype count() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    QCache<QByteArray, Entry> m_entries;
};
