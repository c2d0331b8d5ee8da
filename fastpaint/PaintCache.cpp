/*
 * Turns fonts, texts and plain values into key bytes, and prices each entry as its pictures' bytes
 * plus a fixed overhead, so the single QCache evicts by memory rather than by count.
 */
#include "fastpaint/PaintCache.h"

#include <QFont>

#include <algorithm>

// The length goes in before the UTF-16 units, so two texts appended in a row stay apart: "ab","c"
// and "a","bc" give different bytes.
PaintCache::Key &PaintCache::Key::operator<<(const QString &text)
{
    *this << text.size();
    m_bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    return *this;
}

PaintCache::Key &PaintCache::Key::operator<<(const QFont &font)
{
    // Every attribute that tells two fonts apart.
    return *this << font.key();
}

PaintCache &PaintCache::instance()
{
    static auto *cache = new PaintCache;
    return *cache;
}

PaintCache::PaintCache(qsizetype limit) : m_entries(limit) {}

const PaintCache::Entry *PaintCache::find(const Key &key) const
{
    return m_entries.object(key.bytes());
}

qsizetype PaintCache::bytes(const QPixmap &picture)
{
    // Depths below 8, such as a 1-bit bitmap, are charged a byte per pixel; a 100x20 picture at
    // depth 32 costs 8000 bytes.
    return qsizetype(picture.width()) * picture.height() * std::max(picture.depth(), 8) / 8;
}

void PaintCache::insert(const Key &key, Entry entry, qsizetype extraCost)
{
    const qsizetype cost = Overhead + bytes(entry.pixmap) + entry.image.sizeInBytes() + extraCost;
    m_entries.insert(key.bytes(), new Entry(std::move(entry)), cost);
}
