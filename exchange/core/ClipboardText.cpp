/*
 * Converts between a sheet range and tab-and-CR-LF text in both directions. takeRange walks the
 * selection row by row, moving the cursor onto each cell to read it and, for Cut, empty it.
 * pasteText scans the text one character at a time and writes each field into the cursor cell,
 * moving the cursor at every separator. Both steer the cursor through SheetCells and leave it to a
 * CursorReturn to restore the cursor when they return.
 */
#include "exchange/core/ClipboardText.h"

#include "platform/core/TextForms.h"

namespace exchange {

using sheet::SheetCells;

QString takeRange(SheetCells &cells, RangeTake take, const ProgressReport &rowDone)
{
    const sheet::CellRect range = cells.selection();
    const CursorReturn back(cells, range.top, range.left);
    const int rows = range.bottom - range.top + 1, cols = range.right - range.left + 1;
    QString text;
    // Sized for typical cells: a 2 by 3 range reserves 2 * (3 * 8 + 1) = 50 characters.
    text.reserve(rows * (cols * (TypicalCellLength + 1) + 1));
    for (int row = range.top; row <= range.bottom; ++row) {
        cells.setRow(row);
        for (int col = range.left; col <= range.right; ++col) {
            cells.setCol(col);
            if (col > range.left)
                text += u'\t';
            text += cells.text();
            if (take == RangeTake::Cut)
                cells.setText(QString());
        }
        text += u"\r\n";
        rowDone(row);
    }
    return text;
}

void pasteText(SheetCells &cells, const QString &text, const ProgressReport &progress)
{
    const CursorReturn back(cells);
    const int startCol = cells.col();
    int separators = 0, shown = 0;
    const auto countSeparator = [&] {
        ++separators;
        // Progress is in hundreds of separators, rounded halves to even: 150 gives 2 and 250 gives
        // 2 too, and a value is reported only when it differs from the last one shown.
        const int value = int(textforms::roundHalfEven(separators / 100.0));
        if (value != shown)
            progress(shown = value);
    };
    // A text that is one field is shared with the cell, not copied: it may be megabytes.
    const auto writeField = [&](qsizetype start, qsizetype end) { cells.setText(text.mid(start, end - start)); };

    qsizetype fieldStart = 0;
    for (qsizetype pos = 0; pos < text.size(); ++pos) {
        const QChar ch = text[pos];
        // A line feed just after a carriage return ends the same line end, so it must not move
        // down a second row.
        const bool afterReturn = pos > 0 && text[pos - 1] == u'\r';
        if (ch == u'\t') {
            writeField(fieldStart, pos);
            // At the guard column the cursor stays, so any further fields on the line overwrite
            // that cell.
            if (cells.col() < sheet::GuardCol)
                cells.setCol(cells.col() + 1);
        } else if (ch == u'\r' || (ch == u'\n' && !afterReturn)) {
            writeField(fieldStart, pos);
            if (cells.row() < sheet::GuardRow)
                cells.setRow(cells.row() + 1);
            cells.setCol(startCol);
        } else if (ch != u'\n') {
            continue;
        } // else the line feed of a CR LF, which only finishes the line end
        fieldStart = pos + 1;
        countSeparator();
    }
    // Text with no trailing separator, such as "a\tb", still has "b" to write; text ending in a
    // separator has nothing left.
    if (fieldStart < text.size())
        writeField(fieldStart, text.size());
    if (!text.endsWith(u'\t'))
        countSeparator(); // the end of the text stops the scan too
}

} // namespace exchange
