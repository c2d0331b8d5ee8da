// The benchmark: groups of measures (bench/Groups.h), each taken over repeated
// runs on the offscreen platform with the main window shown, most of them
// beside a floor measured in the same run. Each figure is one line: its
// median, its spread and its target. Run it by scripts/bench.sh. It exits 0
// when every target is met, 1 when one is missed, 2 when a measure failed.

#include "bench/Groups.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace {

// Builds the header line that makes figures comparable across machines: the core count, the CPU
// model from /proc/cpuinfo, the Qt version and the platform. If /proc/cpuinfo cannot be opened,
// the model is left empty.
QString machine()
{
    QString cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly | QIODevice::Text))
        for (QByteArray line = info.readLine(); !line.isEmpty() && cpu.isEmpty(); line = info.readLine())
            if (line.startsWith("model name"))
                cpu = QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
    return QStringLiteral("%1 cores (%2), Qt %3, platform %4")
        .arg(std::thread::hardware_concurrency())
        .arg(cpu, QString::fromLatin1(qVersion()), QGuiApplication::platformName());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // A child run is "--child <name> [args...]". It is handled before the option parser sees the
    // command line, and a failure exits with 2, as in the main run.
    if (arguments.size() >= 3 && arguments[1] == QLatin1String("--child")) {
        try {
            return runChild(arguments[2], arguments.mid(3));
        } catch (const std::exception &error) {
            QTextStream(stderr) << "talm-bench: " << error.what() << Qt::endl;
            return 2;
        }
    }

    // Each group appears in --only's help text as "name (what)".
    QStringList groupNames;
    for (const BenchGroup &group : benchGroups())
        groupNames << QStringLiteral("%1 (%2)").arg(group.name, group.what);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the program against its performance targets, beside "
                                                    "floors measured in the same run."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Runs of every measure, instead of each one's usual count."),
                                  QStringLiteral("n"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Measure these groups only (comma-separated): ") + groupNames.join(QStringLiteral(", ")),
                                  QStringLiteral("groups"));
    const QCommandLineOption fullFlood(QStringLiteral("full-flood"),
                                       QStringLiteral("The memory figure's flood lasts 10 minutes instead of 60 s."));
    parser.addOptions({runs, only, fullFlood});
    parser.process(app);

    try {
        BenchOptions options;
        // When --runs is given, it yields at least 1 run: "0", "-3" or "abc" convert to 0 or less,
        // and the floor then gives 1. When it is unset, 0 stands for each measure's own usual
        // count.
        options.runs = parser.isSet(runs) ? std::max(1, parser.value(runs).toInt()) : 0;
        options.fullFlood = parser.isSet(fullFlood);
        // This binary's own path is handed to the measures.
        options.self = QCoreApplication::applicationFilePath();
        // Empty parts are dropped, so "a,,b" gives a and b. An unset --only gives an empty list,
        // which selects every group.
        const QStringList chosen = parser.value(only).split(u',', Qt::SkipEmptyParts);
        // Every name is checked before any group runs, so an unknown name exits with 2 at once
        // rather than after long measures.
        for (const QString &name : chosen)
            if (std::none_of(benchGroups().begin(), benchGroups().end(),
                             [&](const BenchGroup &group) { return group.name == name; }))
                throw std::runtime_error("no group " + name.toStdString() + "; --help lists them");
        QTextStream(stdout) << "talm-bench on " << machine() << Qt::endl;
        bool met = true;
        // Groups run in benchGroups order, not the order given to --only. A miss does not stop the
        // later groups.
        for (const BenchGroup &group : benchGroups())
            if (chosen.isEmpty() || chosen.contains(group.name))
                met &= group.run(options);
        QTextStream(stdout) << (met ? "Every target met." : "Some targets missed.") << Qt::endl;
        return met ? 0 : 1;
    } catch (const std::exception &error) {
        QTextStream(stderr) << "talm-bench: " << error.what() << Qt::endl;
        return 2;
    }
}
