// A very long text in a cell: pasting it, the memory that takes, a repaint
// with it on screen, and Copy and Save giving it whole. A fresh process each
// run, so the memory is the paste's own.

#include "bench/BenchSession.h"
#include "bench/Figures.h"
#include "bench/Groups.h"
#include "forms/Form1.h"
#include "sheet/SheetGrid.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTextStream>

#include <stdexcept>

namespace {

// 10 MB of text with no tab and no line end.
QString longText()
{
    // Built from a 45-character piece: 10,485,760 / 45 + 1 = 233,017 repeats give 10,485,765
    // characters, and left() cuts them to exactly 10,485,760, all ASCII, so the text is 10 MiB in
    // UTF-8 too.
    const QString piece = QStringLiteral("The quick brown fox jumps over the lazy dog; ");
    return piece.repeated(10 * 1024 * 1024 / piece.size() + 1).left(10 * 1024 * 1024);
}

int longTextRun(const QStringList &)
{
    BenchSession session;
    const QString text = longText();
    session.ui().setClipboardText(text);
    // The paste is read back from cell (1, 1), the cell the cursor is set on here, and
    // waitForPaint lets the grid draw before anything is timed.
    session.cells().setRow(1);
    session.cells().setCol(1);
    session.waitForPaint();

    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5"); // the peak starts again from here
    clearRefs.close();
    // extra is the peak resident size after the paste less the resident size just before it, so 80
    // MB before and a peak of 110 MB reads as 30 MB.
    const double before = statusMegabytes("VmRSS:");
    const double pasteMs = session.timeCommand(session.form().mnuPaste);
    const double extra = statusMegabytes("VmHWM:") - before;
    if (session.cells().cell(1, 1) != text)
        throw std::runtime_error("the long text was not pasted whole");

    QElapsedTimer clock;
    clock.start();
    // repaint() paints at once instead of scheduling a paint, so the elapsed time covers the
    // grid's viewport and Text1 drawn with the long cell on screen.
    session.grid().viewport()->repaint();
    session.form().Text1->repaint();
    const double repaintMs = double(clock.nsecsElapsed()) / 1e6;

    // The clipboard is emptied first so that a Copy that did nothing cannot pass; the copy must be
    // the cell followed by one CRLF.
    session.ui().setClipboardText(QString());
    session.timeCommand(session.form().mnuCopy);
    bool whole = session.ui().clipboardText() == text + QStringLiteral("\r\n");
    session.ui().savePath = session.filePath(QStringLiteral("long.txt"));
    session.timeCommand(session.form().mnuSave);
    QFile saved(session.ui().savePath);
    // The saved file must begin with the whole text in UTF-8 and a comma right after it; a file
    // that does not open leaves whole false.
    whole &= saved.open(QIODevice::ReadOnly) && saved.readAll().startsWith(text.toUtf8() + ',');

    // Each figure is one line holding a name and a value, the form measureLongText splits on a
    // space.
    QTextStream(stdout) << "paste " << pasteMs << "\nextra " << extra << "\nrepaint " << repaintMs << "\nwhole "
                        << (whole ? 1 : 0) << Qt::endl;
    return 0;
}

bool measureLongText(const BenchOptions &options)
{
    Figure paste(QStringLiteral("Paste of a 10 MB cell"), QStringLiteral("ms"));
    Figure extra(QStringLiteral("  memory it took (peak)"), QStringLiteral("MB"));
    Figure repaint(QStringLiteral("Repaint with it on screen"), QStringLiteral("ms"));
    Figure whole(QStringLiteral("Copy and Save give it whole"), QStringLiteral("runs"));
    for (int run = 0; run < options.runsOr(3); ++run) {
        for (const QByteArray &line : childOutput(options, QStringLiteral("long-text")).split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            // Lines that are not two words, and names other than these four, are passed over, so
            // any other output of the child is ignored.
            if (words.size() != 2)
                continue;
            Figure *figure = words[0] == "paste" ? &paste : words[0] == "extra" ? &extra
                             : words[0] == "repaint"                         ? &repaint
                             : words[0] == "whole"                           ? &whole
                                                                             : nullptr;
            if (figure)
                figure->add(words[1].toDouble());
        }
    }
    bool met = paste.report(QStringLiteral("< 500 ms"), paste.median() < 500);
    met &= extra.report(QStringLiteral("< 50 MB"), extra.median() < 50);
    met &= repaint.report(QStringLiteral("< 5 ms"), repaint.median() < 5);
    // whole is 1 or 0 in each run, so its lowest value is 1 only if every run gave the text back
    // whole.
    met &= whole.report(QStringLiteral("every run"), whole.percentile(0) == 1);
    return met;
}

// Because && stops at a false left side, the group is registered only if the child registration
// returns true; the child's name is the one childOutput asks for.
const bool registered = registerChild(QStringLiteral("long-text"), &longTextRun)
                        && registerGroup({50, QStringLiteral("long-text"),
                                          QStringLiteral("a 10 MB cell: paste, memory, repaint, Copy and Save"),
                                          &measureLongText});

} // namespace
