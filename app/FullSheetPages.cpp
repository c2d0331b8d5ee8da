/*
 * Saves a full sheet as a numbered page file and empties it so that readings can go on. turnPage
 * acts only when it is enabled and the cursor has gone past the data area. It then names the page
 * through pagePath, writes the sheet row by row, empties the data area and puts the cursor back on
 * the acquisition's anchor cell.
 */
#include "app/FullSheetPages.h"

#include "exchange/SheetFile.h"
#include "exchange/core/SheetText.h"
#include "link/core/Acquisition.h"
#include "platform/core/TextForms.h"
#include "sheet/core/SheetCells.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

FullSheetPages::FullSheetPages(sheet::SheetCells &cells, Acquisition &acquisition, std::function<QString()> logPath,
                               QString logFolder, QObject *parent)
    : QObject(parent), m_cells(cells), m_acquisition(acquisition), m_logPath(std::move(logPath)),
      m_logFolder(std::move(logFolder)),
      m_fallbackName(QDateTime::currentDateTime().toString(QStringLiteral("'readings-'yyyy-MM-ddTHH-mm-ss")))
{
}

QString FullSheetPages::pagePath(int page)
{
    // The stem is fixed at the first page. For example, the log /logs/run.csv gives the stem
    // /logs/run, and page 1 is /logs/run-page1.csv. Without a log, the fallback name inside
    // logFolder is used.
    if (m_pageStem.isEmpty()) {
        const QString log = m_logPath();
        const QString folder = log.isEmpty() ? m_logFolder : QFileInfo(log).absolutePath();
        m_pageStem = QDir(folder).filePath(log.isEmpty() ? m_fallbackName : QFileInfo(log).completeBaseName());
    }
    return QStringLiteral("%1-page%2.csv").arg(m_pageStem).arg(page);
}

bool FullSheetPages::turnPage()
{
    // A cursor held in the data area (an empty count box refuses every move) is no full sheet.
    const bool inGuard = m_cells.row() > sheet::LastDataRow || m_cells.col() > sheet::LastDataCol;
    if (!m_enabled || !inGuard)
        return false;
    // The page number is m_pages + 1, and m_pages grows only after a successful write, so a failed
    // write leaves the number for the next try.
    const QString path = pagePath(m_pages + 1);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (writeSheetFile(path, exchange::sheetFile(m_cells, exchange::SheetLayout::RowMajor)))
        return false;
    ++m_pages;
    exchange::emptyDataArea(m_cells);
    const auto anchor = [](const QString &text, int last) {
        // An anchor text that is not a number gives 1, and any other value is clamped into
        // 1..last, so 0 becomes 1.
        return std::clamp(textforms::toInt32(text).value_or(1), 1, last);
    };
    m_cells.setRow(anchor(m_acquisition.anchorRowText(), sheet::LastDataRow));
    m_cells.setCol(anchor(m_acquisition.anchorColText(), sheet::LastDataCol));
    emit pageSaved(path);
    return true;
}
