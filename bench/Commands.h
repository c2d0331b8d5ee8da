#pragma once
// The bulk commands on a full sheet as the benchmark runs them: each set up,
// run from its menu item to the repainted sheet, and checked for its work.
// The commands group times them; start-up runs each once for the peak memory.

#include <QString>

#include <functional>
#include <vector>

class BenchSession;
class Form1;
class QAction;

struct MeasuredCommand {
    QString name;
    std::function<QAction *(Form1 &)> action;
    std::function<void(BenchSession &)> prepare;
    std::function<bool(BenchSession &)> leftRight;
    int messages = 0; // message boxes it shows on success
};

// Copy, Cut, Paste, Save, New with its save, and Open, in that order: each
// leaves what the next one needs.
std::vector<MeasuredCommand> bulkCommands();

// Runs the command once on its prepared sheet; the milliseconds, repaint
// included. Throws if it did not do its work.
double runMeasuredCommand(BenchSession &session, const MeasuredCommand &command);
