// talm-log: the readings of the line into the readings log, without a window.

#include "logger/core/LoggerOptions.h"
#include "logger/core/LoggerRun.h"
#include "logger/core/StopSignals.h"
#include "platform/core/Clock.h"
#include "record/core/CrashMark.h"
#include "record/core/LogWriter.h"
#include "record/core/Recovery.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {
void say(const QString &line)
{
    QTextStream(stderr) << "talm-log: " << line << Qt::endl;
}
} // namespace

int main(int argc, char *argv[])
{
    // First: every thread made from here on has the stop signals blocked.
    logger::StopSignals stops;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talm-log"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALM_VERSION));

    const logger::ParsedCommandLine parsed =
        logger::parseCommandLine(QCoreApplication::arguments(), QStringLiteral(TALM_VERSION));
    switch (parsed.outcome) {
    case logger::ParsedCommandLine::Outcome::Help:
    case logger::ParsedCommandLine::Outcome::Version: QTextStream(stdout) << parsed.text; return 0;
    case logger::ParsedCommandLine::Outcome::Error:
        say(parsed.text + QStringLiteral(" Try 'talm-log --help'."));
        return 2;
    case logger::ParsedCommandLine::Outcome::Run: break;
    }
    const logger::LoggerOptions &options = parsed.options;
    const QString folder = options.logDir.isEmpty() ? record::logFolder() : options.logDir;

    // Nobody is there to ask: a crashed run's log stays as it is, and its mark
    // too, so that the window started on this folder still offers it.
    for (const auto &crashed : record::CrashMark::findDead(folder))
        say(QStringLiteral("The run logged in %1 ended without a clean end; its log is left as it is.")
                .arg(crashed->logPath()));

    logger::ignoreBrokenPipes();
    logger::LoggerRun run(options, folder, timing::systemClock(), options.print ? fileno(stdout) : -1, &say);
    const QString failure = run.start();
    if (!failure.isEmpty()) {
        say(failure);
        return 1;
    }
    // Said once the port is open and emptied: what comes from now on is logged.
    say(QStringLiteral("Reading %1 (%2) into the readings log in %3.").arg(options.port, options.conditions, folder));
    QObject::connect(&stops, &logger::StopSignals::stopRequested, &app, [&run] {
        run.finish();
        QCoreApplication::exit(0);
    });
    QObject::connect(&run, &logger::LoggerRun::ended, &app, [&run](int status) {
        run.finish();
        QCoreApplication::exit(status);
    });
    return app.exec();
}
