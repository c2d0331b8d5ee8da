/*
 * Checks how logger::parseCommandLine turns a talm-log argument list, and an optional config file
 * whose keys sit in a [talm-log] section, into run options, help, version text or a single error
 * line. Each data-driven slot builds arguments that start with the program name "talm-log" and
 * passes "3.0" as the version. Any config or profile bytes are first written into a QTemporaryDir
 * and named by path. The parsed result is then flattened by the summary helpers, or by a
 * bar-joined list, into one string, so that each row states the whole expected outcome in a single
 * column.
 */
#include "logger/core/LoggerOptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using logger::ParsedCommandLine;
using Outcome = ParsedCommandLine::Outcome;

namespace {
// "port conditions down|across count period|comma logDir reopen|no-reopen print|quiet"
QString summary(const logger::LoggerOptions &o)
{
    // The fields come in a fixed order and an empty log folder prints as "-", so the field count
    // never changes; with only a port given this yields "/dev/pts/7 9600,n,8,1 down 400 period -
    // reopen quiet".
    return QStringList{o.port,
                       o.conditions,
                       o.lineFeed == link::Direction::Longitudinal ? "down" : "across",
                       QString::number(o.count),
                       o.decimalPeriod ? "period" : "comma",
                       o.logDir.isEmpty() ? "-" : o.logDir,
                       o.reopen ? "reopen" : "no-reopen",
                       o.print ? "print" : "quiet"}
        .join(' ');
}

// "format label|- query|- every timeout name"
QString instrumentSummary(const link::InstrumentProfile &p)
{
    // The query is shown percent-encoded so that control bytes stay visible on one line: a query
    // of READ? followed by a line feed prints as READ%3F%0A. An empty queryText or label prints as
    // "-".
    return QStringList{p.format == link::RecordFormat::Line ? "line" : "fixed",
                       p.line.label.isEmpty() ? "-" : p.line.label,
                       p.queryText.isEmpty() ? "-" : QString::fromLatin1(p.query.toPercentEncoding()),
                       QString::number(p.everyMs),
                       QString::number(p.timeoutMs),
                       p.name}
        .join(' ');
}
} // namespace

// The command line and the config file under it, as the service and a person give them.
class TestLoggerOptions : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each slot once per row that its _data slot adds, and QFETCH reads that row's
    // columns by name.
    void commandLine_data();
    void commandLine();
    void instrument_data();
    void instrument();
    void helpAndVersion();
    void publishing_data();
    void publishing();
};

// A row expected to succeed starts with "/", the first letter of the summary's port path; any
// other expected text is the beginning of the error line.
void TestLoggerOptions::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("config"); // written to a file and given with --config first, when not empty
    QTest::addColumn<QString>("expected");  // summary() of the options, or the start of the error line

    // These are the defaults when only the port is given: 9600,n,8,1, line feed down, a count of
    // 400, a decimal period, no log folder, reopen, and no printing.
    const QString defaults = "/dev/pts/7 9600,n,8,1 down 400 period - reopen quiet";
    QTest::newRow("port only") << QStringList{"--port", "/dev/pts/7"} << QByteArray() << defaults;
    QTest::newRow("port=value, single dash")
        << QStringList{"--port=/dev/pts/7"} << QByteArray() << defaults;
    // A single dash is accepted as well, and a bare number names a serial device, so port 3
    // becomes /dev/ttyS2.
    QTest::newRow("a port number") << QStringList{"-port", "3"} << QByteArray()
                                   << "/dev/ttyS2 9600,n,8,1 down 400 period - reopen quiet";
    QTest::newRow("everything")
        << QStringList{"--port", "/dev/x", "--conditions", "19200,e,7,2", "--line-feed", "across", "--count", "5",
                       "--decimal", "comma", "--log-dir", "/tmp/l", "--no-reopen", "--print"}
        << QByteArray() << "/dev/x 19200,e,7,2 across 5 comma /tmp/l no-reopen print";
    // With the line feed across, the default count is 100 rather than 400, and the "count past a
    // row" row shows that 100 is also the upper bound.
    QTest::newRow("across fills a whole row by default")
        << QStringList{"--port", "/dev/x", "--line-feed", "across"} << QByteArray()
        << "/dev/x 9600,n,8,1 across 100 period - reopen quiet";
    // The config's own spellings are accepted here: a quoted conditions value, and yes or true for
    // the switches.
    QTest::newRow("config alone")
        << QStringList{} << QByteArray("[talm-log]\nport=/dev/ttyUSB0\nconditions=\"4800,n,8,1\"\nline-feed=across\n"
                                       "count=10\ndecimal=comma\nlog-dir=/var/lib/talm\nno-reopen=true\nprint=yes\n")
        << "/dev/ttyUSB0 4800,n,8,1 across 10 comma /var/lib/talm no-reopen print";
    // The config comes first in the argument list, so the later command-line values win over it;
    // no-reopen=false leaves reopen on.
    QTest::newRow("the command line overrides the config")
        << QStringList{"--port", "/dev/b", "--count", "7", "--print"}
        << QByteArray("[talm-log]\nport=/dev/a\ncount=3\nprint=false\nno-reopen=false\n")
        << "/dev/b 9600,n,8,1 down 7 period - reopen print";

    // The port check applies to the merged result, so a config that sets other keys but no port
    // fails the same way.
    QTest::newRow("no port") << QStringList{} << QByteArray() << "No port: give --port PATH.";
    QTest::newRow("no port in the config") << QStringList{} << QByteArray("[talm-log]\nprint=true\n")
                                           << "No port: give --port PATH.";
    QTest::newRow("a relative path") << QStringList{"--port", "ttyUSB0"} << QByteArray()
                                     << "\"ttyUSB0\" is not a port number or the path of a device.";
    QTest::newRow("port without its value") << QStringList{"--port"} << QByteArray() << "Missing value after '--port'.";
    QTest::newRow("unknown option") << QStringList{"--port", "/dev/x", "--baud", "9600"} << QByteArray()
                                    << "Unknown option 'baud'.";
    QTest::newRow("a stray argument") << QStringList{"--port", "/dev/x", "now"} << QByteArray()
                                      << "Unexpected argument 'now'.";
    QTest::newRow("bad conditions") << QStringList{"--port", "/dev/x", "--conditions", "9600,n,8,1.5"} << QByteArray()
                                    << "\"9600,n,8,1.5\" is not a port settings text";
    QTest::newRow("bad line feed") << QStringList{"--port", "/dev/x", "--line-feed", "Down"} << QByteArray()
                                   << "--line-feed must be down or across, not \"Down\".";
    QTest::newRow("count not a number") << QStringList{"--port", "/dev/x", "--count", "ten"} << QByteArray()
                                        << "--count must be a whole number from 1 to 400";
    QTest::newRow("count zero") << QStringList{"--port", "/dev/x", "--count", "0"} << QByteArray()
                                << "--count must be a whole number from 1 to 400";
    QTest::newRow("count past a row") << QStringList{"--port", "/dev/x", "--line-feed", "across", "--count", "101"}
                                      << QByteArray() << "--count must be a whole number from 1 to 100";
    QTest::newRow("bad decimal") << QStringList{"--port", "/dev/x", "--decimal", "."} << QByteArray()
                                 << "--decimal must be period or comma, not \".\".";
    QTest::newRow("empty log dir") << QStringList{"--port", "/dev/x", "--log-dir", ""} << QByteArray()
                                   << "--log-dir must name a folder.";
    // Here %1 stands for the temporary config path, which commandLine() substitutes before
    // comparing.
    QTest::newRow("config: unknown key") << QStringList{} << QByteArray("[talm-log]\nport=/dev/x\nbaud=9600\n")
                                         << "The config file %1 has an unknown key \"baud\".";
    QTest::newRow("config: key outside the section") << QStringList{} << QByteArray("port=/dev/x\n")
                                                     << "The config file %1 has \"port\" outside its [talm-log] section.";
    // A key in any other section is reported as section/key.
    QTest::newRow("config: another section") << QStringList{} << QByteArray("[talm]\nport=/dev/x\n")
                                             << "The config file %1 has \"talm/port\" outside its [talm-log] section.";
    QTest::newRow("config: a bad switch") << QStringList{} << QByteArray("[talm-log]\nport=/dev/x\nprint=sometimes\n")
                                          << "print must be true or false, not \"sometimes\".";
    QTest::newRow("config: bad value checked as on the command line")
        << QStringList{} << QByteArray("[talm-log]\nport=/dev/x\ncount=-3\n")
        << "--count must be a whole number from 1 to 400";
    // The config file cannot name a further config file; "config" is treated as an unknown key.
    QTest::newRow("config: a config key") << QStringList{} << QByteArray("[talm-log]\nport=/dev/x\nconfig=/etc/y\n")
                                          << "The config file %1 has an unknown key \"config\".";

    // The instrument rows pass a port so that their only fault is the instrument option under
    // test; each error is prefixed by the option that caused it.
    const QStringList port{"--port", "/dev/x"};
    QTest::newRow("instrument: unknown format") << port + QStringList{"--format", "lines"} << QByteArray()
                                                << "--format: Unknown format \"lines\"; it is fixed or line.";
    QTest::newRow("instrument: a label for the fixed record") << port + QStringList{"--label", "T1"} << QByteArray()
                                                              << "--label: \"label\" applies to the line format only.";
    QTest::newRow("instrument: every without a query")
        << port + QStringList{"--format", "line", "--every", "500"} << QByteArray()
        << "--every: \"every\" needs a \"query\".";
    QTest::newRow("instrument: every too short")
        << port + QStringList{"--format", "line", "--query", "READ?\\n", "--every", "9"} << QByteArray()
        << "--every: \"every\" must be a whole number of milliseconds from 10 to 86400000, not \"9\".";
    QTest::newRow("instrument: timeout not a number")
        << port + QStringList{"--format", "line", "--query", "SI\\r\\n", "--timeout", "1s"} << QByteArray()
        << "--timeout: \"timeout\" must be a whole number of milliseconds from 1 to 86400000, not \"1s\".";
    QTest::newRow("instrument: a bad escape") << port + QStringList{"--format", "line", "--query", "READ?\\x"}
                                              << QByteArray() << "--query: The query has an escape other than";
    QTest::newRow("instrument: an empty label") << port + QStringList{"--format", "line", "--label", ""} << QByteArray()
                                                << "--label: \"label\" has no value.";
    // A line feed inside a value stays part of that value and is echoed back escaped as \n, rather
    // than being read as a second key line.
    QTest::newRow("instrument: a line end cannot smuggle a key in")
        << port + QStringList{"--format", "line\nquery = X"} << QByteArray()
        << "--format: Unknown format \"line\\nquery = X\"";
    // A profile already fixes every instrument setting, so combining it with an instrument option
    // is refused.
    QTest::newRow("instrument: a profile and options")
        << port + QStringList{"--profile", "SCPI multimeter", "--every", "500"} << QByteArray()
        << "--profile names the whole instrument; give it or --every, not both.";
    QTest::newRow("instrument: an unknown profile") << port + QStringList{"--profile", "Nothing"} << QByteArray()
                                                    << "--profile: there is no profile named \"Nothing\"; there are: "
                                                       "Fixed record,";
    QTest::newRow("instrument: a missing profile file")
        << port + QStringList{"--profile", "/nonexistent/x.profile"} << QByteArray()
        << "--profile: /nonexistent/x.profile: Cannot read the file:";
    // A config value goes through the same check as its command-line option, so the error names
    // --every.
    QTest::newRow("instrument: config, bad value checked as on the command line")
        << QStringList{} << QByteArray("[talm-log]\nport=/dev/x\nformat=line\nquery=READ?\\n\nevery=0\n")
        << "--every: \"every\" must be a whole number of milliseconds from 10";
}

// Rows with arguments containing %1 refer to the written profile file. The expected text is either
// instrumentSummary() or an error prefix, which starts with "--".
void TestLoggerOptions::instrument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("file"); // a profile file, written and given as %1 in the arguments
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("expected"); // instrumentSummary(), or the start of the error line

    // With no instrument options at all, the profile is the fixed record, polled and timed out at
    // 1000 ms each.
    QTest::newRow("the fixed record by default") << QStringList{} << QByteArray() << QByteArray()
                                                 << "fixed - - 1000 1000 Fixed record";
    // Line-format settings given as options produce a profile named "Command line".
    QTest::newRow("a line instrument, unasked") << QStringList{"--format", "line"} << QByteArray() << QByteArray()
                                                << "line - - 1000 1000 Command line";
    QTest::newRow("a query with its timing")
        << QStringList{"--format", "line", "--label", "T1", "--query", "READ?\\n", "--every", "250", "--timeout", "100"}
        << QByteArray() << QByteArray() << "line T1 READ%3F%0A 250 100 Command line";
    // This query contains an actual CR and LF rather than backslash escapes, and it comes out the
    // same as the escaped form.
    QTest::newRow("a line end typed into the query is one")
        << QStringList{"--format", "line", "--query", "SI\r\n"} << QByteArray() << QByteArray()
        << "line - SI%0D%0A 1000 1000 Command line";
    QTest::newRow("a shipped profile by name") << QStringList{"--profile", "SCPI multimeter"} << QByteArray()
                                               << QByteArray() << "line - READ%3F%0A 1000 1000 SCPI multimeter";
    QTest::newRow("a profile file")
        << QStringList{"--profile", "%1"} << QByteArray("name = Bench\nformat = line\nquery = D\\r\nevery = 20\n")
        << QByteArray() << "line - D%0D 20 1000 Bench";
    QTest::newRow("a faulty profile file names its line")
        << QStringList{"--profile", "%1"} << QByteArray("name = Bench\nformat = lines\n") << QByteArray()
        << "--profile: %1:2: Unknown format \"lines\"";
    // Inside a quoted config value each backslash is written twice; the result matches the
    // single-backslash unquoted form in the next row, both giving %0D%0A.
    QTest::newRow("config keys named as the options")
        << QStringList{} << QByteArray()
        << QByteArray("[talm-log]\nformat=line\nquery=\"IP\\\\r\\\\n\"\nevery=50\ntimeout=40\nlabel=W\n")
        << "line W IP%0D%0A 50 40 Command line";
    QTest::newRow("config: a query unquoted")
        << QStringList{} << QByteArray() << QByteArray("[talm-log]\nformat=line\nquery=READ?\\n\n")
        << "line - READ%3F%0A 1000 1000 Command line";
    QTest::newRow("the command line overrides the config")
        << QStringList{"--every", "70"} << QByteArray()
        << QByteArray("[talm-log]\nformat=line\nquery=D\nevery=50\n") << "line - D 70 1000 Command line";
    QTest::newRow("a profile in the config") << QStringList{} << QByteArray()
                                             << QByteArray("[talm-log]\nprofile=SCPI multimeter\n")
                                             << "line - READ%3F%0A 1000 1000 SCPI multimeter";
}

// --port /dev/x is always prepended so that port checks never interfere, and the config is passed
// only when it has bytes.
void TestLoggerOptions::instrument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, config);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    const QString profilePath = folder.filePath("bench.profile");
    const QString configPath = folder.filePath("bench.ini");
    // Both files are written for every row, even when empty, so that a %1 in the arguments always
    // names a real file.
    for (const auto &[path, bytes] : {std::pair{profilePath, file}, std::pair{configPath, config}}) {
        QFile written(path);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(bytes);
    }
    // Placeholders are filled before the fixed prefix is added, and --config is appended after the
    // row's own arguments.
    arguments.replaceInStrings("%1", profilePath);
    arguments = QStringList{"talm-log", "--port", "/dev/x"} + arguments;
    if (!config.isEmpty())
        arguments << "--config" << configPath;
    const ParsedCommandLine parsed = logger::parseCommandLine(arguments, "3.0");
    // The expected prefix may itself contain %1, as the faulty profile row does, so it receives
    // the profile path as well.
    if (expected.startsWith("--")) {
        QVERIFY(parsed.outcome == Outcome::Error);
        QVERIFY2(parsed.text.startsWith(expected.arg(profilePath)), qPrintable(parsed.text));
    } else {
        QVERIFY2(parsed.outcome == Outcome::Run, qPrintable(parsed.text));
        QCOMPARE(instrumentSummary(parsed.options.instrument), expected);
    }
}

// The config is prepended as --config PATH, ahead of the row's own arguments, which is what lets
// the command line override it.
void TestLoggerOptions::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, config);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    const QString configPath = folder.filePath("bench.ini");
    if (!config.isEmpty()) {
        QFile file(configPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config);
        file.close();
        arguments.prepend(configPath);
        arguments.prepend("--config");
    }
    const ParsedCommandLine parsed = logger::parseCommandLine(QStringList{"talm-log"} + arguments, "3.0");
    if (expected.startsWith('/')) {
        QVERIFY2(parsed.outcome == Outcome::Run, qPrintable(parsed.text));
        QCOMPARE(summary(parsed.options), expected);
    } else {
        QVERIFY(parsed.outcome == Outcome::Error);
        // Only the config error texts contain %1, so other rows are compared exactly as written.
        const QString line = expected.contains("%1") ? expected.arg(configPath) : expected;
        QVERIFY2(parsed.text.startsWith(line), qPrintable(parsed.text));
        // An error must fit on a single line, since it is printed as one message.
        QVERIFY(!parsed.text.contains('\n'));
    }
}

void TestLoggerOptions::helpAndVersion()
{
    // The help text has to mention every option and the config section name; a missing entry fails
    // with that entry named.
    const auto help = logger::parseCommandLine({"talm-log", "--help"}, "3.0");
    QVERIFY(help.outcome == Outcome::Help);
    for (const char *option : {"--port", "--conditions", "--line-feed", "--count", "--decimal", "--log-dir",
                               "--no-reopen", "--print", "--config", "--version", "[talm-log]", "--profile", "--format",
                               "--label", "--query", "--every", "--timeout"})
        QVERIFY2(help.text.contains(option), option);
    // Help wins over what else is wrong, as it does for the window.
    QVERIFY(logger::parseCommandLine({"talm-log", "--count", "x", "--help"}, "3.0").outcome == Outcome::Help);
    // The version text is built from the version string passed in, followed by a line feed.
    const auto version = logger::parseCommandLine({"talm-log", "--version"}, "3.0");
    QVERIFY(version.outcome == Outcome::Version);
    QCOMPARE(version.text, QString("talm-log 3.0\n"));

    // A config file that cannot be read: named in the line.
    const auto missing = logger::parseCommandLine({"talm-log", "--config", "/nonexistent/x.ini"}, "3.0");
    QVERIFY(missing.outcome == Outcome::Error);
    QCOMPARE(missing.text, QString("Cannot read the config file /nonexistent/x.ini: there is no such file."));
    QTemporaryDir folder;
    // A folder passed as the config path gets a different ending than a missing file does.
    const auto notFile = logger::parseCommandLine({"talm-log", "--config", folder.path()}, "3.0");
    QVERIFY(notFile.outcome == Outcome::Error);
    QVERIFY2(notFile.text.endsWith("it is not a readable file."), qPrintable(notFile.text));
}

// Success rows list the seven publishing settings joined by "|", with an empty string for each one
// left unset, so six bars mean that publishing is off.
void TestLoggerOptions::publishing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("expected"); // the settings, | between, or the start of the error line

    QTest::newRow("off by default") << QStringList{} << QByteArray() << "||||||";
    QTest::newRow("every option")
        << QStringList{"--mqtt", "mqtts://lab:8883", "--mqtt-topic", "lab/1", "--mqtt-user", "bench",
                       "--mqtt-password-file", "/etc/pw", "--mqtt-ca", "/etc/ca.pem", "--mqtt-cert", "/etc/c.pem",
                       "--mqtt-key", "/etc/k.pem"}
        << QByteArray() << "mqtts://lab:8883|lab/1|bench|/etc/pw|/etc/ca.pem|/etc/c.pem|/etc/k.pem";
    // This config also supplies the port, since publishing() leaves out --port whenever a config
    // is given.
    QTest::newRow("the config's keys, the command line over them")
        << QStringList{"--mqtt-topic", "lab/2"}
        << QByteArray("[talm-log]\nport=/dev/x\nmqtt=mqtt://lab\nmqtt-topic=lab/1\nmqtt-user=bench\n")
        << "mqtt://lab|lab/2|bench||||";
    QTest::newRow("not a broker URL") << QStringList{"--mqtt", "http://lab"} << QByteArray()
                                      << "--mqtt \"http://lab\": The broker address must begin with";
    // The other MQTT options are rejected unless a broker URL is also given.
    QTest::newRow("an option without --mqtt") << QStringList{"--mqtt-user", "bench"} << QByteArray()
                                              << "--mqtt-user needs --mqtt URL.";
}

// Without a config, --port /dev/x is added directly; with one, the port can come only from the
// config's own keys.
void TestLoggerOptions::publishing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, config);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    QStringList all{"talm-log"};
    if (config.isEmpty()) {
        all << "--port" << "/dev/x";
    } else {
        QFile file(folder.filePath("bench.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config);
        file.close();
        all << "--config" << file.fileName();
    }
    const ParsedCommandLine parsed = logger::parseCommandLine(all + arguments, "3.0");
    // Error prefixes never contain "|", so a row without one is treated as an expected failure.
    if (!expected.contains('|')) {
        QVERIFY(parsed.outcome == Outcome::Error);
        QVERIFY2(parsed.text.startsWith(expected), qPrintable(parsed.text));
        return;
    }
    QVERIFY2(parsed.outcome == Outcome::Run, qPrintable(parsed.text));
    const publish::PublishSettings &p = parsed.options.publishing;
    QCOMPARE(QStringList({p.url, p.topicPrefix, p.user, p.passwordFile, p.caFile, p.certFile, p.keyFile}).join('|'),
             expected);
}

// QTEST_GUILESS_MAIN runs the tests without any GUI application, because parsing needs no windows.
QTEST_GUILESS_MAIN(TestLoggerOptions)
#include "tst_loggeroptions.moc"
