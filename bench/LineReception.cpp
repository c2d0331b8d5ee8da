// Readings one per line through the reading model, as fast as written, beside
// the plain reader of as many bytes: each line is as long as a fixed record.

#include "bench/Figures.h"
#include "bench/Floors.h"
#include "bench/Groups.h"
#include "bench/Lines.h"
#include "link/core/Acquisition.h"
#include "link/core/LineRecordFramer.h"
#include "platform/core/Clock.h"
#include "platform/core/SerialComm.h"
#include "sheet/core/SheetCells.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <stdexcept>

namespace {

constexpr int Count = sheet::LastDataRow * sheet::LastDataCol;
// A labelled reading in an exponent, 21 characters with its CR LF.
const QByteArray OneLine = "T1: +1.234567E+00 V\r\n";

double lineThroughput(int count)
{
    static_assert(RecordBytes == 21, "a line as long as a record");
    InstrumentLine line;
    sheet::SheetCells cells;
    SerialComm port;
    port.setCommPort(line.slavePath());
    Acquisition model(cells, port, timing::systemClock());
    link::LineFormat format;
    format.label = QStringLiteral("T1");
    model.setFramer(std::make_unique<link::LineRecordFramer>(format));
    int entered = 0;
    Clock::time_point first, last;
    QObject::connect(&model, &Acquisition::recordEntered, [&] {
        last = Clock::now();
        if (entered++ == 0)
            first = last;
    });
    model.open();
    const QByteArray lines = OneLine.repeated(count);
    std::atomic<bool> stop{false};
    std::thread writer([&] { line.send(lines, &stop); });
    QElapsedTimer since;
    since.start();
    while (entered < count && since.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    stop = true;
    writer.join();
    model.close();
    if (entered != count)
        throw std::runtime_error("line records were lost");
    return (count - 1) / std::chrono::duration<double>(last - first).count();
}

bool measureLineReception(const BenchOptions &options)
{
    const int runs = options.runsOr(5);
    Comparison rate(QStringLiteral("Line records, as fast as written"), QStringLiteral("records/s"),
                    {QStringLiteral("plain poll/read reader")});
    for (int run = 0; run < runs; ++run) {
        const double plain = plainReaderThroughput(Count);
        rate.add(lineThroughput(Count), {plain});
    }
    return rate.report(QStringLiteral(">= 0.5"), rate.ratio() >= 0.5);
}

const bool registered = registerGroup({24, QStringLiteral("lines"),
                                       QStringLiteral("readings one per line through the reading model"),
                                       &measureLineReception});

} // namespace
