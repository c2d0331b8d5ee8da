#pragma once
// The Line Feed dialog: the count of cells in a block and the direction, which
// the cell advance after each reading follows as they stand.

#include "link/core/CellAdvance.h"

#include <QObject>

struct Context;

class LineFeed : public QObject {
    Q_OBJECT
public:
    explicit LineFeed(Context &context);

    void mnuMove_Click();
    // Run by the count box's Change and by the Click of either direction.
    void applyCountRule();
    void Form4_Command1_Click();

    // Moves the current cell by the count, direction and anchor in force.
    static link::Advance advanceCell(Context &context);

private:
    Context &m_context;
};
