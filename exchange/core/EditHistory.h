#pragma once
// The operator's last edits of the sheet, for Undo. Each step keeps only the
// cells it changed, as they were and as it left them. Readings go on being
// entered while the operator edits, and are never undone: a cell that no
// longer holds what the edit left in it keeps what it holds now.

#include "sheet/core/SheetCells.h"

#include <QString>

#include <deque>
#include <vector>

namespace exchange
{

struct UndoResult {
    int restored = 0; // cells put back as they were
    int kept = 0;     // cells written since the edit, left as they are
};

class EditHistory
{
public:
    // Steps kept; the oldest is let go.
    static constexpr std::size_t MaxSteps = 20;

    // Around a command that may change any cell: before() ahead of it, after()
    // once it is done. A command that changed nothing is no step.
    void before(const sheet::SheetCells &cells);
    void after(const sheet::SheetCells &cells);

    // The Data field wrote into the current cell, which held was. Typing on in
    // the same cell is one step, until endTyping().
    void typed(const sheet::SheetCells &cells, const QString &was);
    void endTyping() { m_typing = false; }

    bool canUndo() const { return !m_steps.empty(); }
    // Undoes the last step; the cursor ends where it was, the selection collapsed onto it.
    UndoResult undo(sheet::SheetCells &cells);

private:
    struct Change {
        int row, col;
        QString was, now;
    };
    using Step = std::vector<Change>;
    void push(Step step);

    std::deque<Step> m_steps;
    std::vector<QString> m_before; // every cell but the labels, while a command runs
    bool m_typing = false;
};

} // namespace exchange
