#pragma once
// The Line Feed dialog: the count of cells in a block and the direction, and
// the anchor fields; the reading model's advance follows them as they stand,
// confirmed or not.

#include <QObject>

struct Context;
class Acquisition;

class LineFeed : public QObject {
    Q_OBJECT
public:
    LineFeed(Context &context, Acquisition &acquisition);

    void mnuMove_Click();
    // Run by the count box's Change and by the Click of either direction.
    void applyCountRule();
    void Form4_Command1_Click();

private:
    Context &m_context;
    Acquisition &m_acquisition;
};
