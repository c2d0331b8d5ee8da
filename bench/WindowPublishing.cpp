// The window's readings at 45 and 4,388 a second with publishing on, to a
// broker of the benchmark's own, beside the same with it off: the processor
// time per record, each as a ratio to its own bare reader of the same records.

#include "Broker.h"
#include "app/PublishingWiring.h"
#include "bench/BenchSession.h"
#include "bench/Figures.h"
#include "bench/Groups.h"
#include "bench/Receiving.h"
#include "bench/ReferenceWindows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// The main thread's processor time per record over the bare reader's.
double cpuOverFloor(bool publishing, const Broker &broker, int count, double recordsPerSecond)
{
    // A log folder of its own: the publisher has only this run's log to send.
    QTemporaryDir state;
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    BenchSession session;
    qputenv("XDG_STATE_HOME", before);
    if (publishing) {
        publish::PublishSettings settings;
        settings.url = broker.url();
        session.program().publishing().apply(settings);
    }
    // Measured once the publisher is connected and its status shown: the per-record cost, not the start.
    const auto connected = [&session] {
        const QLabel *status = session.program().publishing().statusLabel();
        QDeadlineTimer deadline(20000);
        while (!status->text().startsWith(QLatin1String("Published: connected")) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (deadline.hasExpired())
            throw std::runtime_error("the publisher did not connect");
    };
    const PacedRun paced = measurePaced(session, count, recordsPerSecond, false,
                                        publishing ? std::function<void()>(connected) : std::function<void()>());
    return paced.cpuSeconds / paced.floorCpuSeconds;
}

bool measureWindowPublishing(const BenchOptions &options)
{
    QTemporaryDir home;
    Broker broker(home.path());
    if (!broker.start())
        throw std::runtime_error("mosquitto does not start");
    bool met = true;
    struct Pace {
        double recordsPerSecond;
        int count;
    };
    for (const Pace pace : {Pace{45, ReferenceRecords}, Pace{4388, 13164}}) {
        Figure ratio(QStringLiteral("Publishing on/off, CPU at %1/s").arg(pace.recordsPerSecond),
                     QStringLiteral("x"));
        for (int run = 0; run < options.runsOr(5); ++run) {
            // Which goes first alternates: a run's second session is not measured alike.
            const bool onFirst = run % 2 == 1;
            const double first = cpuOverFloor(onFirst, broker, pace.count, pace.recordsPerSecond);
            const double second = cpuOverFloor(!onFirst, broker, pace.count, pace.recordsPerSecond);
            ratio.add(onFirst ? first / second : second / first);
        }
        met &= ratio.report(QStringLiteral("<= 1.2"), ratio.median() <= 1.2);
    }
    return met;
}

const bool registered = registerGroup({61, QStringLiteral("windowpublishing"),
                                       QStringLiteral("the window's readings with publishing on, beside off"),
                                       &measureWindowPublishing});

} // namespace
