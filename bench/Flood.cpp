// Memory under a flood: readings at the line rate of 921,600 baud while the
// sheet-full warning is up, in a fresh process, so its peak is the program's.

#include "app/Program.h"
#include "bench/BenchSession.h"
#include "bench/Figures.h"
#include "bench/Groups.h"
#include "bench/Lines.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "link/Reception.h"
#include "link/core/Acquisition.h"
#include "platform/core/SerialComm.h"
#include "sheet/SheetGrid.h"

#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <stdexcept>

namespace {

// This is the rate in records per second; multiplied by the flood's seconds it gives the record
// count, so 60 s gives 263,280 records.
constexpr double FloodRate = 4388;

// Arguments: the flood's seconds. The first reading fills the sheet; its
// warning stays up until the flood is over, later ones are answered at once.
int floodRun(const QStringList &arguments)
{
    const int seconds = arguments.value(0).toInt();
    const int count = int(FloodRate * seconds);
    BenchSession session;
    // Messages are only counted, so the warnings repeated through a long flood do not store texts
    // and add to the peak.
    session.ui().keepMessages = false;
    long entered = 0;
    QObject::connect(&session.program().acquisition(), &Acquisition::recordEntered, [&] { ++entered; });

    session.forms().form4().Text1->setText(QStringLiteral("1"));
    session.cells().setCol(sheet::LastDataCol);
    InstrumentLine line;
    Form1 &form = session.form();
    form.Comm1->setCommPort(line.slavePath());
    // The test button opens the port on the slave side of the line; the check below stops the run
    // if it stayed closed.
    form.test->click();
    if (!form.Comm1->portOpen())
        throw std::runtime_error("the port did not open");
    // Resident size is taken after the port opens and before any record is written.
    const double before = statusMegabytes("VmRSS:");

    PacedWriter writer(line, count, FloodRate, false);
    bool warned = false;
    // Only the first message box blocks: a nested event loop runs for the flood's length plus 200
    // ms, so records still arrive while the warning is up, and later boxes return at once.
    session.ui().whileMessageShown = [&](const QString &) {
        if (warned)
            return;
        warned = true;
        QEventLoop box;
        QTimer::singleShot(seconds * 1000 + 200, &box, &QEventLoop::quit);
        box.exec();
    };
    // Waits until the count of entered records reaches the number written.
    runUntil([&] { return entered >= count; }, [&] { return entered; });
    // Stalled, the program leaves the line full: the rest is not waited for, it is lost.
    writer.stop();
    // The output is 'key value' lines, which measureFlood reads back from the child's output.
    QTextStream(stdout) << "before " << before << "\npeak " << statusMegabytes("VmHWM:") << "\nlost "
                        << count - entered << Qt::endl;
    return 0;
}

bool measureFlood(const BenchOptions &options)
{
    const int seconds = options.fullFlood ? 600 : 60;
    const QString what = QStringLiteral(", %1 s at %2 records/s, warning up").arg(seconds).arg(FloodRate);
    Figure before(QStringLiteral("Resident memory before the flood"), QStringLiteral("MB"));
    Figure peak(QStringLiteral("Peak memory") + what, QStringLiteral("MB"));
    Figure lost(QStringLiteral("Readings lost in the flood"), QStringLiteral("records"));
    for (int run = 0; run < options.runsOr(1); ++run) {
        // Each run is a fresh child process, so its VmHWM peak covers only this run; the timeout
        // allows 600 s beyond the flood itself.
        const QByteArray output =
            childOutput(options, QStringLiteral("flood"), {QString::number(seconds)}, (seconds + 600) * 1000);
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            // Lines that are not exactly two space-separated words are skipped, as is any unknown
            // key below.
            if (words.size() != 2)
                continue;
            Figure *figure = words[0] == "before" ? &before : words[0] == "peak" ? &peak : words[0] == "lost" ? &lost : nullptr;
            if (figure)
                figure->add(words[1].toDouble());
        }
    }
    before.report();
    bool met = peak.report(QStringLiteral("<= 80 MB"), peak.median() <= 80);
    // The lost-readings check passes only if the largest count over all runs is zero.
    met &= lost.report(QStringLiteral("0"), lost.largest() == 0);
    return met;
}

// Both registrations happen at static initialization, and because of &&, registerGroup runs only
// if registerChild returned true.
const bool registered = registerChild(QStringLiteral("flood"), &floodRun)
                        && registerGroup({40, QStringLiteral("flood"),
                                          QStringLiteral("peak memory under a flood with the sheet-full warning up "
                                                         "(60 s; --full-flood: 10 minutes)"),
                                          &measureFlood});

} // namespace
