#include "exchange/core/SheetText.h"

#include "exchange/core/ItemReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace exchange {

using sheet::LastDataCol;
using sheet::LastDataRow;
using sheet::SheetCells;

namespace {

constexpr int ItemsPerColumnLine = LastDataRow + 1; // the 400 cells and the empty item after the last comma

// The characters that put a cell in quotes.
bool isQuoted(char16_t ch)
{
    constexpr quint64 quoted = 1ull << u',' | 1ull << u'"' | 1ull << u'\r' | 1ull << u'\n';
    return ch < 64 && (quoted >> ch & 1);
}

bool needsQuotes(QStringView cell)
{
    // A leading U+FEFF at the start of a file would be read back as a byte order mark and dropped.
    if (cell.startsWith(QChar(0xFEFF)))
        return true;
    return std::any_of(cell.cbegin(), cell.cend(), [](QChar ch) { return isQuoted(ch.unicode()); });
}

// The most bytes a cell's item and its comma take: three for each UTF-16 unit
// (a doubled quote takes two), the quotes and the comma.
qsizetype itemRoom(const QString &cell)
{
    return 3 * cell.size() + 3;
}

#if defined(__SSE2__)
// Whether any of eight UTF-16 units is outside ASCII or puts the cell in quotes.
bool holdsSpecial(__m128i units)
{
    const auto is = [units](char ch) { return _mm_cmpeq_epi16(units, _mm_set1_epi16(ch)); };
    const __m128i quoted = _mm_or_si128(_mm_or_si128(is(','), is('"')), _mm_or_si128(is('\r'), is('\n')));
    // Saturating, the sum's top bit is set exactly for the units from 0x80 on.
    const __m128i above = _mm_adds_epu16(units, _mm_set1_epi16(0x7F80));
    return _mm_movemask_epi8(_mm_or_si128(quoted, above)) & 0xAAAA; // the high byte of each unit
}
#endif

// Writes the cell's units at out as bytes when it is ASCII without separators,
// and tells whether it was; out may be partly written when it was not.
bool writePlainAscii(char *out, const char16_t *ch, qsizetype size)
{
#if defined(__SSE2__)
    // Eight units at a time. No load passes the cell's end: a last part block
    // overlaps the one before, and so do the two halves of a cell of five to seven.
    if (size >= 4 && size <= 8) {
        const auto half = [](const char16_t *at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at)); };
        const __m128i units = _mm_unpacklo_epi64(half(ch), half(ch + size - 4));
        if (holdsSpecial(units))
            return false;
        const __m128i bytes = _mm_packus_epi16(units, units);
        const qint32 first = _mm_cvtsi128_si32(bytes), last = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 4));
        std::memcpy(out, &first, 4);
        std::memcpy(out + size - 4, &last, 4);
        return true;
    }
    if (size > 8) {
        for (qsizetype at = 0;; at += 8) {
            at = std::min(at, size - 8);
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(ch + at));
            if (holdsSpecial(units))
                return false;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + at), _mm_packus_epi16(units, units));
            if (at == size - 8)
                return true;
        }
    }
#endif
    for (qsizetype at = 0; at < size; ++at) {
        if (ch[at] >= 0x80 || isQuoted(ch[at]))
            return false;
        out[at] = char(ch[at]);
    }
    return true;
}

// Any cell, converted whole: a surrogate never pairs across a separator, so
// the bytes are those of the whole text converted at once.
Q_NEVER_INLINE char *writeConverted(char *out, const QString &cell)
{
    QByteArray bytes;
    if (needsQuotes(cell)) {
        QString quoted = cell;
        quoted.replace(u'"', QStringLiteral("\"\""));
        bytes = (u'"' + quoted + u'"').toUtf8();
    } else {
        bytes = cell.toUtf8();
    }
    return std::copy(bytes.cbegin(), bytes.cend(), out);
}

// Writes the cell's item and its comma in UTF-8 at out, which has itemRoom(cell)
// bytes; the end of what it wrote.
char *writeItem(char *out, const QString &cell)
{
    // Readings are ASCII without separators: their bytes are their characters.
    const qsizetype size = cell.size();
    out = writePlainAscii(out, reinterpret_cast<const char16_t *>(cell.constData()), size) ? out + size
                                                                                          : writeConverted(out, cell);
    *out++ = ',';
    return out;
}

} // namespace

QByteArray sheetFile(SheetCells &cells, SheetLayout layout, const ProgressReport &lineDone)
{
    const CursorReturn back(cells);
    const bool byRow = layout == SheetLayout::RowMajor;
    const int lines = byRow ? LastDataRow : LastDataCol;
    const int cellsPerLine = byRow ? LastDataCol : LastDataRow;
    // Room for readings, the last line at its most; a longer cell makes more.
    QByteArray file((lines - 1) * qsizetype(cellsPerLine * (TypicalCellLength + 1) + 2)
                        + cellsPerLine * (3 * TypicalCellLength + 3) + 2,
                    Qt::Uninitialized);
    qsizetype written = 0;
    for (int line = 1; line <= lines; ++line) {
        const auto cell = [&](int at) -> const QString & {
            return byRow ? cells.cell(line, at) : cells.cell(at, line);
        };
        qsizetype room = 2; // the line end
        for (int at = 1; at <= cellsPerLine; ++at)
            room += itemRoom(cell(at));
        if (file.size() - written < room)
            file.resize(std::max(2 * file.size(), written + room));
        char *out = file.data() + written;
        for (int at = 1; at <= cellsPerLine; ++at)
            out = writeItem(out, cell(at));
        *out++ = '\r';
        *out++ = '\n';
        written = out - file.constData();
        if (lineDone)
            lineDone(line);
    }
    file.truncate(written);
    return file;
}

void emptyDataArea(SheetCells &cells)
{
    const CursorReturn back(cells);
    cells.setDataArea([](int, int) { return QString(); });
}

bool loadColumnMajorText(SheetCells &cells, QStringView text)
{
    // Counted first, so that a text short of the sheet changes no cell.
    if (!holdsItems(text, ItemsPerColumnLine * LastDataCol))
        return false;

    const CursorReturn back(cells);
    ItemReader reader(text);
    QStringView above; // the plain item just read, null after a quoted one
    cells.setDataArea([&](int row, int col) {
        if (row == 1 && col > 1 && !reader.nextPlain())
            reader.next(); // the line before's last item
        // A steady reading repeats down a column: its cells share one string.
        if (row > 1 && !above.isNull() && reader.nextRepeats(above))
            return cells.cell(row - 1, col);
        const std::optional<QStringView> item = reader.nextPlain();
        above = item.value_or(QStringView());
        return item ? item->toString() : *reader.next();
    });
    return true;
}

} // namespace exchange
