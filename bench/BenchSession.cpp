/*
 * Runs the program against a temporary settings folder and times work by the sheet repaint it
 * causes. A PaintWatch filter counts paints of the sheet's viewport, and waitForPaint runs the
 * event loop until that count moves. Every timing helper ends in waitForPaint, so each measured
 * figure stops at the first paint after the work, not when the work returns.
 */
#include "bench/BenchSession.h"

#include "forms/Form1.h"
#include "sheet/SheetGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <stdexcept>

BenchSession::BenchSession()
    : m_store(m_folder.path()), m_program(std::make_unique<Program>(m_store, m_ui, [] {}))
{
    if (!m_folder.isValid())
        throw std::runtime_error("no temporary folder");
    // The filter goes in before start, so the first paint of the shown window is counted and the
    // constructor can wait for it.
    grid().viewport()->installEventFilter(&m_sheetPaints);
    m_program->start();
    waitForPaint();
}

BenchSession::~BenchSession() = default;

SheetGrid &BenchSession::grid()
{
    return *form().MSFlexGrid1;
}

sheet::SheetCells &BenchSession::cells()
{
    return grid().cells();
}

void BenchSession::waitForPaint()
{
    const int before = m_sheetPaints.paints();
    const QDeadlineTimer deadline(5000);
    // Only a paint that comes after the count was read ends the loop; events are handled in 10 ms
    // slices, and after 5 s without a new paint the loop throws.
    while (m_sheetPaints.paints() == before) {
        if (deadline.hasExpired())
            throw std::runtime_error("the sheet was not painted");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

double BenchSession::timeToPaint(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    waitForPaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

double BenchSession::timeCommand(QAction *command)
{
    return timeToPaint([command] { command->trigger(); });
}

double BenchSession::timeSheetShownAgain()
{
    return timeToPaint([this] {
        grid().setVisible(false);
        grid().setVisible(true);
    });
}

void BenchSession::fillDataArea(const QString &text)
{
    // Hidden meanwhile, so the sheet is drawn once, as a bulk command does it.
    grid().setVisible(false);
    sheet::SheetCells &sheet = cells();
    // The loops cover only rows 1 to LastDataRow and columns 1 to LastDataCol; row 0 and column 0
    // are not touched.
    for (int row = 1; row <= sheet::LastDataRow; ++row) {
        sheet.setRow(row);
        for (int col = 1; col <= sheet::LastDataCol; ++col) {
            sheet.setCol(col);
            sheet.setText(text);
        }
    }
    sheet.setRow(1);
    sheet.setCol(1);
    // The form's row and column fields are set to match the cursor placed at 1,1 just above.
    form().Drow->setText(QStringLiteral("1"));
    form().Dcol->setText(QStringLiteral("1"));
    grid().setVisible(true);
    waitForPaint();
}

int BenchSession::countDataCells(const QString &text) const
{
    const sheet::SheetCells &sheet = m_program->form1().MSFlexGrid1->cells();
    int count = 0;
    for (int row = 1; row <= sheet::LastDataRow; ++row)
        for (int col = 1; col <= sheet::LastDataCol; ++col)
            count += sheet.cell(row, col) == text;
    return count;
}

void BenchSession::selectDataArea()
{
    cells().select(1, 1, sheet::LastDataRow, sheet::LastDataCol);
}
