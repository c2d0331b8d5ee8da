/*
 * Runs the talm-log program as a child process against pseudo-terminals, then checks its exit
 * codes, its lines on standard error, the rows it prints and the CSV logs it leaves. Each test
 * builds a Run. A Run starts the program on a log folder of its own and collects its output.
 * Run::waitFor polls that output until a condition holds, the child ends or FailedWaitMs passes.
 * Tests that send bytes first wait for the "Reading <port>" line, because only bytes written after
 * it are read. Rows are compared through untimed, which drops the time column, and each log is
 * compared byte for byte with what was printed.
 */
#include "record/core/LogWriter.h"
#include "tools/PseudoTerminal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <functional>

// Bytes through a pseudo-terminal and a child process come in milliseconds on a
// quiet machine, in seconds on a loaded one running the sanitized build.
constexpr int FailedWaitMs = 10000;

namespace {
// Builds one fixed-width record: the function field, the value, the unit field and the terminator,
// so "+01.000" gives "DCV   +01.000 V     \r". With '\n' as end the record is malformed, and the
// program logs it as an ERR row.
QByteArray instrumentRecord(const QByteArray &value, char end = '\r')
{
    return "DCV   " + value + " V     " + end;
}

// Returns "(no file)" instead of an empty array when the file cannot be opened, so a failed
// comparison shows that the log was absent rather than empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// The log's rows without their time: "row,column,value,unit,counter,received".
QByteArrayList untimed(const QByteArray &rows)
{
    QByteArrayList out;
    // Cuts at each CR LF and drops a trailing piece that has no CR LF. Each line keeps only what
    // follows its first comma, so "T,1,1,+01.000,..." becomes "1,1,+01.000,...". The comma is
    // searched from the line's start, and its offset is made relative to that line.
    for (qsizetype start = 0, end; (end = rows.indexOf("\r\n", start)) >= 0; start = end + 2)
        out << rows.mid(start, end - start).mid(rows.indexOf(',', start) - start + 1);
    return out;
}

// Points the link at target at once, as udev does when an adapter comes back.
bool pointLink(const QString &link, const QString &target)
{
    // Makes the new link under a side name and renames it over the old one, so the name is never
    // missing while it is changed. If a stale ".new" link is already there, QFile::link fails and
    // the result is false.
    const QString fresh = link + QLatin1String(".new");
    return QFile::link(target, fresh) && std::rename(QFile::encodeName(fresh), QFile::encodeName(link)) == 0;
}

// A talm-log run on a log folder of its own.
struct Run {
    // logFolder: the run's own, in a temporary folder, unless given.
    explicit Run(QStringList arguments, const QString &logFolder = {})
        : m_folder(logFolder.isEmpty() ? state.filePath("talm") : logFolder)
    {
        // Appended after the test's own arguments, so every run writes into m_folder, including
        // runs the program refuses.
        arguments << "--log-dir" << m_folder;
        process.start(QStringLiteral(TALM_LOG_EXECUTABLE), arguments);
    }
    // Kills a child that is still running, so that a failed test leaves no process behind. It then
    // waits, so the child is reaped before the temporary folder is removed with the members.
    ~Run()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    QString folder() const { return m_folder; }
    QStringList logs() const { return QDir(folder()).entryList({"*.csv"}, QDir::Files, QDir::Name); }
    // Empty while no CSV exists yet. When there are two logs, as in the crashed-run test, it gives
    // the first by name.
    QString log() const { return logs().isEmpty() ? QString() : folder() + '/' + logs().constFirst(); }

    // Gathers what the run says until done; false if it gives up waiting first.
    bool waitFor(const std::function<bool()> &done)
    {
        QElapsedTimer waited;
        waited.start();
        // Reads before testing done, so output already in the buffers counts even if the child has
        // just ended. It gives up only after that last read.
        for (;;) {
            out += process.readAllStandardOutput();
            err += QString::fromUtf8(process.readAllStandardError());
            if (done())
                return true;
            if (waited.elapsed() > FailedWaitMs || process.state() == QProcess::NotRunning)
                return false;
            // qWait runs the event loop, which QProcess needs in order to move the child's output
            // into its buffers.
            QTest::qWait(5);
        }
    }
    bool waitForError(const QString &text)
    {
        // Matches anywhere in all standard error so far, so text said before the call also
        // satisfies it.
        return waitFor([&] { return err.contains(text); });
    }
    // Standard output until it holds lines CR LF ends.
    bool waitForRows(int lines)
    {
        // Counts CR LF over all output since the start, so lines is a total: waitForRows(2) after
        // one row waits for only one more.
        return waitFor([&] { return out.count("\r\n") >= lines; });
    }
    // The port open and emptied: what is written from now on is read.
    bool waitForOpen(const PseudoTerminal &pty) { return waitForError("Reading " + pty.slavePath()); }
    // For a device given by path rather than by a PseudoTerminal, such as a link or the instrument
    // helper's device.
    bool waitForOpen(const QString &device) { return waitForError("Reading " + device); }
    // Sends signal and returns the exit code after a normal exit. It returns -1 if the child still
    // runs after FailedWaitMs, and -2 if the signal killed the child instead of being handled.
    // Tests expect 0 for SIGTERM and SIGINT.
    int endWith(int signal)
    {
        ::kill(pid_t(process.processId()), signal);
        if (!process.waitForFinished(FailedWaitMs))
            return -1;
        // Read after the end, so whatever the program writes while ending is in out and err for
        // the comparisons.
        out += process.readAllStandardOutput();
        err += QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    // Declared before m_folder because members are built in declaration order, and the
    // constructor's initializer asks state for a path.
    QTemporaryDir state;
    const QString m_folder;
    QProcess process;
    QByteArray out;
    QString err;
};
} // namespace

class TestTalmLog : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void onlyWidgetFreeLibraries();
    void recordsIntoTheLogAndOut_data();
    void recordsIntoTheLogAndOut();
    void crashedRunIsNamedAndLeft();
    void replugReopens();
    void lostWithoutReopenEnds();
    void unwritableLogIsSaidAndReadingGoesOn();
    void askedInstrument();
};

// Each row gives the arguments, the exit code, and the expected start of standard output and of
// standard error. An empty text means that stream must stay empty. The rows expect 0 for help and
// version, 2 for usage and config errors, and 1 when the port cannot be opened.
void TestTalmLog::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // the start of standard output
    QTest::addColumn<QString>("err"); // the start of the one line on standard error

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: " << "";
    // TALM_VERSION is joined to the literals around it, so it must expand to a string literal.
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "talm-log " TALM_VERSION "\n" << "";
    QTest::newRow("no port") << QStringList{} << 2 << ""
                             << "talm-log: No port: give --port PATH. Try 'talm-log --help'.";
    QTest::newRow("unknown option") << QStringList{"--port", "/dev/x", "--speed", "1"} << 2 << ""
                                    << "talm-log: Unknown option 'speed'.";
    QTest::newRow("a Qt option") << QStringList{"-platform", "xcb"} << 2 << "" << "talm-log: Unknown option 'platform'.";
    QTest::newRow("unreadable config") << QStringList{"--config", "/nonexistent/talm.ini"} << 2 << ""
                                       << "talm-log: Cannot read the config file /nonexistent/talm.ini";
    QTest::newRow("a bad instrument option")
        << QStringList{"--port", "/dev/x", "--format", "line", "--query", "D", "--every", "5"} << 2 << ""
        << "talm-log: --every: \"every\" must be a whole number of milliseconds from 10 to 86400000, not \"5\". "
           "Try 'talm-log --help'.";
    QTest::newRow("absent device") << QStringList{"--port", "/dev/talm-no-such-port"} << 1 << ""
                                   << "talm-log: Cannot open /dev/talm-no-such-port: there is no such device.";
    QTest::newRow("not a serial port") << QStringList{"--port", "/dev/null"} << 1 << ""
                                       << "talm-log: Cannot open /dev/null: it is not a serial port.";
    // refusals replaces the word "in use" with the path of a pseudo-terminal that a first run
    // holds open, and puts the same path into %1.
    QTest::newRow("port in use") << QStringList{"--port", "in use"} << 1 << ""
                                 << "talm-log: Cannot open %1: it is in use by another program.";
}

void TestTalmLog::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    PseudoTerminal pty(PseudoTerminal::Slave::Closed);
    std::unique_ptr<Run> holder;
    // The holder run keeps the port open for the whole test, so the run under test must fail to
    // open it.
    if (arguments.contains("in use")) {
        holder = std::make_unique<Run>(QStringList{"--port", pty.slavePath()});
        QVERIFY(holder->waitForOpen(pty));
        arguments.replace(arguments.indexOf("in use"), pty.slavePath());
        err = err.arg(pty.slavePath());
    }
    Run run(arguments);
    // Every row here ends on its own, so a plain wait is enough and no signal is sent.
    QVERIFY(run.process.waitForFinished(FailedWaitMs));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), status);
    const QString stdoutText = QString::fromUtf8(run.process.readAllStandardOutput());
    const QString stderrText = QString::fromUtf8(run.process.readAllStandardError());
    if (out.isEmpty())
        QCOMPARE(stdoutText, QString());
    else
        QVERIFY2(stdoutText.startsWith(out), qPrintable(stdoutText));
    if (err.isEmpty()) {
        QCOMPARE(stderrText, QString());
    } else {
        QVERIFY2(stderrText.startsWith(err), qPrintable(stderrText));
        // Exactly one line on standard error, and it ends with a newline.
        QCOMPARE(stderrText.count(u'\n'), 1);
        QVERIFY(stderrText.endsWith(u'\n'));
    }
    // No refusal leaves a log, not even a failure to open the port.
    QVERIFY(run.logs().isEmpty());
}

// Uses ldd to check that the program links Qt Core and SerialPort and no windowing or GL library.
void TestTalmLog::onlyWidgetFreeLibraries()
{
    QProcess ldd;
    ldd.start("ldd", {TALM_LOG_EXECUTABLE});
    QVERIFY(ldd.waitForFinished(FailedWaitMs));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // Checked first, so an empty or failed ldd output cannot pass the negative checks below.
    QVERIFY2(libraries.contains("libQt6Core.so"), qPrintable(libraries)); // ldd did list them
    QVERIFY2(libraries.contains("libQt6SerialPort.so"), qPrintable(libraries));
    for (const char *windowing : {"libQt6Gui", "libQt6Widgets", "libQt6OpenGL", "libGL", "libX11", "libxcb"})
        QVERIFY2(!libraries.contains(windowing), windowing);
}

// Each row gives the options, the bytes sent, the expected untimed rows and the signal that ends
// the run. An untimed row holds the row, column, value, unit, counter and the received record
// without its CR.
void TestTalmLog::recordsIntoTheLogAndOut_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArrayList>("rows"); // untimed
    QTest::addColumn<int>("signal");

    const QByteArray three = instrumentRecord("+01.000") + instrumentRecord("+02.000") + instrumentRecord("+03.500");
    // Down with --count 2: readings 1 and 2 fill rows 1 and 2 of column 1, and reading 3 starts
    // column 2 at row 1.
    QTest::newRow("down, two a column, SIGTERM")
        << QStringList{"--count", "2"} << three
        << QByteArrayList{"1,1,+01.000,V     ,1,DCV   +01.000 V     ", "2,1,+02.000,V     ,2,DCV   +02.000 V     ",
                          "1,2,+03.500,V     ,3,DCV   +03.500 V     "}
        << int(SIGTERM);
    // Across with --count 2: reading 2 goes to row 1 column 2 and reading 3 to row 2 column 1. The
    // comma decimal gives "+01,000", which is quoted because it holds the CSV separator.
    QTest::newRow("across with the comma, SIGINT")
        << QStringList{"--line-feed", "across", "--count", "2", "--decimal", "comma"} << three
        << QByteArrayList{"1,1,\"+01,000\",V     ,1,DCV   +01.000 V     ",
                          "1,2,\"+02,000\",V     ,2,DCV   +02.000 V     ",
                          "2,1,\"+03,500\",V     ,3,DCV   +03.500 V     "}
        << int(SIGINT);
    // A record ending in a line feed gives one ERR; the good one behind it in the same write is kept.
    QTest::newRow("a malformed record and one behind it")
        << QStringList{"--conditions", "19200,n,8,1"} << instrumentRecord("+01.000", '\n') + instrumentRecord("+02.000")
        << QByteArrayList{"1,1,ERR,,0,\"DCV   +01.000 V     \n\"", "2,1,+02.000,V     ,1,DCV   +02.000 V     "}
        << int(SIGTERM);
}

void TestTalmLog::recordsIntoTheLogAndOut()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArrayList, rows);
    QFETCH(int, signal);
    PseudoTerminal pty(PseudoTerminal::Slave::Closed);
    Run run(QStringList{"--port", pty.slavePath(), "--print"} + options);
    // Bytes are sent only after the Reading line, since earlier bytes are emptied from the port.
    QVERIFY2(run.waitForOpen(pty), qPrintable(run.err));
    pty.write(sent);
    QVERIFY2(run.waitForRows(rows.size()), run.out.constData());
    QCOMPARE(untimed(run.out), rows); // printed as each is entered, before any end
    // The log's thread makes the log, then its mark, a moment after the rows are printed.
    QTRY_VERIFY(!run.log().isEmpty() && QFile::exists(record::markPathFor(run.log())));
    const QString log = run.log();

    // endWith reads the last output, so run.out below holds every printed row.
    QCOMPARE(run.endWith(signal), 0);
    // Standard error is exactly the one Reading line. The conditions show as 9600,n,8,1 unless
    // --conditions gives others.
    QCOMPARE(run.err, QString("talm-log: Reading %1 (%2) into the readings log in %3.\n")
                          .arg(pty.slavePath(), options.contains("--conditions") ? "19200,n,8,1" : "9600,n,8,1",
                               run.folder()));
    // A clean end removes the mark that existed while the run was going.
    QVERIFY(!QFile::exists(record::markPathFor(log)));
    const QByteArray logged = contents(log);
    QVERIFY(logged.startsWith(record::LogHeader));
    QCOMPARE(logged.mid(record::LogHeader.size()), run.out); // the same bytes, time included
    QCOMPARE(run.logs().size(), 1);
}

// A log whose mark is still present is reported by the next run in that folder. The new run starts
// a log of its own and leaves the old log and its mark unchanged.
void TestTalmLog::crashedRunIsNamedAndLeft()
{
    PseudoTerminal pty(PseudoTerminal::Slave::Closed);
    QTemporaryDir folder;
    const QString crashed = folder.filePath("readings-2026-12-13T09-30-05.csv");
    const QByteArray left = record::LogHeader + "2026-12-13T09:30:06.000+01:00,1,1,+1.0000,V,1,DCV\r\n";
    // Writes the left log and an empty mark file beside it.
    for (const auto &[path, bytes] : {std::pair{crashed, left}, std::pair{record::markPathFor(crashed), QByteArray()}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    Run again(QStringList{"--port", pty.slavePath()}, folder.path());
    QVERIFY(again.waitForError(crashed));
    QVERIFY(again.waitForOpen(pty));
    QCOMPARE(again.err.count(u'\n'), 2); // that, and the port read
    QVERIFY2(again.err.startsWith("talm-log: The run logged in " + crashed + " ended without a clean end"),
             qPrintable(again.err));
    pty.write(instrumentRecord("+05.000"));
    // Two logs: the crashed one and the one the new run makes once a record comes.
    QVERIFY(again.waitFor([&] { return again.logs().size() == 2; }));
    QCOMPARE(again.endWith(SIGTERM), 0);
    QCOMPARE(contents(crashed), left);
    QVERIFY(QFile::exists(record::markPathFor(crashed))); // still there for the window to offer
}

// Unplugged and plugged back behind the same name, as a USB adapter under /dev/serial/by-id.
void TestTalmLog::replugReopens()
{
    QTemporaryDir links;
    const QString byId = links.filePath("usb-meter");
    auto first = std::make_unique<PseudoTerminal>(PseudoTerminal::Slave::Closed);
    QVERIFY(QFile::link(first->slavePath(), byId));
    Run run(QStringList{"--port", byId, "--print"});
    QVERIFY2(run.waitForOpen(byId), qPrintable(run.err));
    first->write(instrumentRecord("+01.000"));
    QVERIFY(run.waitForRows(1));

    // Closing the master ends the connection in the way an unplug does.
    first->closeMaster();
    QVERIFY2(run.waitForError("It will be reopened when the device comes back."), qPrintable(run.err));
    // section(u'\n', 1) is everything after the first line, so the lost-connection message has to
    // be the line right after the Reading line.
    QVERIFY2(run.err.section(u'\n', 1).startsWith("talm-log: The connection to " + byId + " was lost"),
             qPrintable(run.err));
    PseudoTerminal second(PseudoTerminal::Slave::Closed);
    // The same name now leads to another pseudo-terminal, and the run has to find it there again.
    QVERIFY(pointLink(byId, second.slavePath()));
    QVERIFY2(run.waitForError("is back and open again"), qPrintable(run.err));
    second.write(instrumentRecord("+02.000"));
    QVERIFY(run.waitForRows(2));
    QCOMPARE(untimed(run.out), (QByteArrayList{"1,1,+01.000,V     ,1,DCV   +01.000 V     ",
                                               "2,1,+02.000,V     ,2,DCV   +02.000 V     "}));
    QCOMPARE(run.endWith(SIGTERM), 0);
    QCOMPARE(run.logs().size(), 1); // one run, one log, across the replug
    QCOMPARE(contents(run.log()), record::LogHeader + run.out);
}

void TestTalmLog::lostWithoutReopenEnds()
{
    PseudoTerminal pty(PseudoTerminal::Slave::Closed);
    Run run(QStringList{"--port", pty.slavePath(), "--no-reopen"});
    QVERIFY(run.waitForOpen(pty));
    pty.write(instrumentRecord("+01.000"));
    QTRY_VERIFY_WITH_TIMEOUT(!run.log().isEmpty(), FailedWaitMs);
    pty.closeMaster();
    // No signal is sent: the lost port alone makes the program end.
    QVERIFY(run.process.waitForFinished(FailedWaitMs));
    QCOMPARE(run.process.exitCode(), 1);
    const QString err = QString::fromUtf8(run.process.readAllStandardError());
    QVERIFY2(err.endsWith(" The run ends (--no-reopen).\n"), qPrintable(err));
    // The Reading line was already read into run.err by waitForOpen, so this fresh read holds only
    // the line about the loss.
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY(!QFile::exists(record::markPathFor(run.log()))); // an orderly end, not a crash
    // mid(1) skips the first piece, which comes from the log's header.
    QCOMPARE(untimed(contents(run.log())).mid(1), QByteArrayList{"1,1,+01.000,V     ,1,DCV   +01.000 V     "});
}

void TestTalmLog::unwritableLogIsSaidAndReadingGoesOn()
{
    PseudoTerminal pty(PseudoTerminal::Slave::Closed);
    QTemporaryDir temp;
    // A regular file is made where a folder would have to be, so the log folder below it cannot be
    // created.
    const QString file = temp.filePath("not-a-folder");
    {
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
    Run run(QStringList{"--port", pty.slavePath(), "--print"}, file + "/talm");
    QVERIFY(run.waitForOpen(pty));
    pty.write(instrumentRecord("+01.000"));
    QVERIFY2(run.waitForError("The readings log cannot be written in " + file + "/talm"), qPrintable(run.err));
    pty.write(instrumentRecord("+02.000"));
    // Printing goes on even though the log fails.
    QVERIFY(run.waitForRows(2)); // the run goes on
    QCOMPARE(run.endWith(SIGTERM), 0);
    QCOMPARE(run.err.count(u'\n'), 2); // said once, after the port's line
}

// An instrument that answers only when asked, and falls silent for a while:
// its readings go into cells, each missed reply a TIMEOUT row naming none.
void TestTalmLog::askedInstrument()
{
    // The helper's first output line is the device path it serves, and the test reads that path
    // below.
    QProcess instrument;
    instrument.start(QStringLiteral(TALM_INSTRUMENT_EXECUTABLE),
                     {"--format", "line", "--label", "T2", "--answer", "READ?\\n", "--count", "0", "--silent-from",
                      "3", "--silent-count", "3", "--settle", "0"});
    QVERIFY(instrument.waitForReadyRead(FailedWaitMs));
    const QString device = QString::fromUtf8(instrument.readLine()).trimmed();
    QVERIFY2(device.startsWith('/'), qPrintable(device));

    // Long enough a timeout that no reply of a loaded machine misses it.
    Run run(QStringList{"--port", device, "--print", "--format", "line", "--label", "T2", "--query", "READ?\\n",
                        "--every", "10", "--timeout", "1500"});
    QVERIFY2(run.waitForOpen(device), qPrintable(run.err));
    // Seven rows: two readings, three TIMEOUT rows while the instrument is silent, then two
    // readings.
    QVERIFY2(run.waitForRows(7), run.out.constData());
    QVERIFY2(run.waitForError("The instrument answers again."), qPrintable(run.err));
    QCOMPARE(run.endWith(SIGTERM), 0);
    instrument.kill();
    instrument.waitForFinished();

    // More rows may have come before the end, so only the first seven are compared.
    const QByteArrayList rows = untimed(run.out).mid(0, 7);
    // TIMEOUT rows have row and column 0 and take no cell, so the next reading goes to row 3. Its
    // value jumps from +0.002 to +0.006, because the instrument's own count went on through the
    // three silent queries.
    QCOMPARE(rows, (QByteArrayList{"1,1,+0.001,V,1,T2: +0.001 V", "2,1,+0.002,V,2,T2: +0.002 V", "0,0,TIMEOUT,,,",
                                   "0,0,TIMEOUT,,,", "0,0,TIMEOUT,,,", "3,1,+0.006,V,3,T2: +0.006 V",
                                   "4,1,+0.007,V,4,T2: +0.007 V"}));
    // Skips the Reading line, so the not-answering message must come right after it.
    const QString said = run.err.section(u'\n', 1);
    QVERIFY2(said.startsWith("talm-log: The instrument does not answer.\ntalm-log: The instrument answers again.\n"),
             qPrintable(run.err));
    QCOMPARE(contents(run.log()), record::LogHeader + run.out);
}

// Makes a QCoreApplication only, matching a program that links no GUI library.
QTEST_GUILESS_MAIN(TestTalmLog)
#include "tst_talmlog.moc"
