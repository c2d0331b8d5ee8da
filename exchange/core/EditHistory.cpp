/*
 * Records sheet edits as undoable steps. before() snapshots every writable cell, and after()
 * compares each cell against that snapshot, keeping only those that differ as one step. typed()
 * folds successive writes to one cell into a single step. undo() pops the newest step and restores
 * only the cells that still hold what that step left. push() bounds the history at MaxSteps.
 */
#include "exchange/core/EditHistory.h"

#include "exchange/core/SheetWalk.h"

namespace exchange
{

namespace
{
// Every cell a command can write: the data area and the guard row and column.
template <typename Visit>
void forEachCell(Visit visit)
{
    // Rows and columns count from 1 up to and including the guard row and column, in one fixed
    // order that after() relies on.
    for (int row = 1; row <= sheet::GuardRow; ++row)
        for (int col = 1; col <= sheet::GuardCol; ++col)
            visit(row, col);
}
} // namespace

void EditHistory::before(const sheet::SheetCells &cells)
{
    // A command ends any typing run, so later typing starts a new step.
    m_typing = false;
    // Copies share the texts' storage: this costs a pointer a cell.
    m_before.clear();
    m_before.reserve(std::size_t(sheet::GuardRow) * sheet::GuardCol);
    forEachCell([&](int row, int col) { m_before.push_back(cells.cell(row, col)); });
}

void EditHistory::after(const sheet::SheetCells &cells)
{
    // An after() with no before() ahead of it records nothing.
    if (m_before.empty())
        return;
    Step step;
    std::size_t i = 0;
    forEachCell([&](int row, int col) {
        const QString &now = cells.cell(row, col);
        // The index i matches the snapshot because forEachCell visits cells in the same order each
        // time.
        if (now != m_before[i])
            step.push_back({row, col, m_before[i], now});
        ++i;
    });
    m_before.clear();
    // Frees the snapshot between commands.
    m_before.shrink_to_fit();
    if (!step.empty())
        push(std::move(step));
}

void EditHistory::typed(const sheet::SheetCells &cells, const QString &was)
{
    const QString &now = cells.text();
    if (now == was)
        return;
    if (m_typing && !m_steps.empty()) {
        Change &last = m_steps.back().front();
        // Typing "1" then "12" in a cell: the last change's now is "1", which equals was, so it
        // becomes "12" within the one step.
        if (last.row == cells.row() && last.col == cells.col() && last.now == was) {
            last.now = now;
            return;
        }
    }
    push({{cells.row(), cells.col(), was, now}});
    m_typing = true;
}

void EditHistory::push(Step step)
{
    m_steps.push_back(std::move(step));
    // The oldest step is dropped once a new one takes the count past MaxSteps.
    if (m_steps.size() > MaxSteps)
        m_steps.pop_front();
}

UndoResult EditHistory::undo(sheet::SheetCells &cells)
{
    m_typing = false;
    UndoResult result;
    if (m_steps.empty())
        return result;
    const Step step = std::move(m_steps.back());
    m_steps.pop_back();
    const CursorReturn back(cells);
    for (const Change &change : step) {
        // A cell written since the edit keeps its current text.
        if (cells.cell(change.row, change.col) != change.now) {
            ++result.kept;
            continue;
        }
        cells.setRow(change.row);
        cells.setCol(change.col);
        cells.setText(change.was);
        ++result.restored;
    }
    return result;
}

} // namespace exchange
