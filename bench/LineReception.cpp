// Readings one per line through the reading model, as fast as written, beside
// the plain reader of as many bytes: each line is as long as a fixed record.
// And an asked instrument's turnaround: how soon the next query follows a reply.

#include "bench/Figures.h"
#include "bench/Floors.h"
#include "bench/Groups.h"
#include "bench/Lines.h"
#include "link/core/Acquisition.h"
#include "link/core/InstrumentSession.h"
#include "link/core/LineRecordFramer.h"
#include "platform/core/Clock.h"
#include "platform/core/SerialComm.h"
#include "sheet/core/SheetCells.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <optional>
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

// An instrument asked for each reading, slower to answer than the query's
// period: each gap between its reply's last character and the next query's
// first is the program's own turnaround (the pseudo-terminal's both ways
// included), in ms; the median of a run.
double queryTurnaround(int rounds)
{
    constexpr int AnswerMs = 15; // longer than the 10 ms period, so the reply is what the next query waits for
    InstrumentLine line;
    sheet::SheetCells cells;
    SerialComm port;
    port.setCommPort(line.slavePath());
    Acquisition model(cells, port, timing::systemClock());
    link::InstrumentSession session(model, timing::systemClock(),
                                    [&port](const QByteArray &query) { port.output(query); });
    link::InstrumentProfile profile;
    profile.name = QStringLiteral("bench");
    profile.format = link::RecordFormat::Line;
    profile.queryText = QStringLiteral("READ?\\n");
    profile.query = "READ?\n";
    profile.everyMs = 10;
    profile.timeoutMs = 1000;
    session.use(profile);
    int entered = 0;
    QObject::connect(&model, &Acquisition::recordEntered, [&] { ++entered; });

    std::vector<double> gaps;
    std::atomic<bool> stop{false};
    std::thread instrument([&] {
        const QByteArray reply = "+1.23456789E+00\r\n";
        QByteArray heard;
        std::optional<Clock::time_point> replied;
        while (!stop && int(gaps.size()) < rounds) {
            const QByteArray got = line.receive(50);
            if (got.isEmpty())
                continue;
            const auto now = Clock::now();
            if (replied) {
                gaps.push_back(msBetween(*replied, now));
                replied.reset();
            }
            heard += got;
            if (!heard.contains('\n'))
                continue;
            heard.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(AnswerMs));
            line.send(reply, &stop);
            replied = Clock::now();
        }
    });
    model.open();
    QElapsedTimer since;
    since.start();
    while (entered < rounds + 1 && since.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    stop = true;
    instrument.join();
    model.close();
    if (int(gaps.size()) < rounds)
        throw std::runtime_error("queries went unanswered");
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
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
    const bool fastEnough = rate.report(QStringLiteral(">= 0.5"), rate.ratio() >= 0.5);

    Figure turnaround(QStringLiteral("Reply's end to the next query"),
                      QStringLiteral("ms"));
    for (int run = 0; run < runs; ++run)
        turnaround.add(queryTurnaround(200));
    return turnaround.report(QStringLiteral("<= 1 ms"), turnaround.median() <= 1.0) && fastEnough;
}

const bool registered = registerGroup({24, QStringLiteral("lines"),
                                       QStringLiteral("readings one per line through the reading model"),
                                       &measureLineReception});

} // namespace
