/*
 * Runs the built program as a child process with each row's arguments and checks its exit code and
 * what it writes to standard output and standard error. An accepted option exits 0 with output and
 * an empty standard error. A rejected argument exits 2 with an empty standard output and exactly
 * one line on standard error, beginning with the program's name and naming the argument.
 */
#include <QProcess>
#include <QTest>

// The program's command line, answered without a display: the process runs
// with neither DISPLAY nor a platform plugin chosen, so a window would abort it.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
};

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: " << "";
    // The short form's help is recognised by the --version line it lists, not by its first words.
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "--version" << "";
    QTest::newRow("--help-all") << QStringList{"--help-all"} << 0 << "Usage: " << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "talm " TALM_VERSION "\n" << "";
    QTest::newRow("unknown option") << QStringList{"--port=/dev/ttyS0"} << 2 << "" << "talm: Unknown option 'port'.";
    QTest::newRow("a file name") << QStringList{"readings.txt"} << 2 << "" << "talm: Unexpected argument 'readings.txt'.";
    // -platform, although it is one of Qt's own options, is refused like any other unknown option.
    QTest::newRow("a Qt option") << QStringList{"-platform", "xcb"} << 2 << "" << "talm: Unknown option 'platform'.";
    // The stray name is reported and the program exits 2 even though --help follows it.
    QTest::newRow("help after a file") << QStringList{"x", "--help"} << 2 << "" << "talm: Unexpected argument 'x'.";
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess talm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    talm.setProcessEnvironment(env);
    talm.start(QStringLiteral(TALM_EXECUTABLE), arguments);
    QVERIFY(talm.waitForFinished(10000));
    // NormalExit rules out a crash, such as the abort a window would cause without a display.
    QCOMPARE(talm.exitStatus(), QProcess::NormalExit);
    QCOMPARE(talm.exitCode(), status);
    const QString stdoutText = QString::fromUtf8(talm.readAllStandardOutput());
    const QString stderrText = QString::fromUtf8(talm.readAllStandardError());
    if (status == 0) {
        // contains covers the -h row, whose expected text is not at the start of the output.
        QVERIFY2(stdoutText.startsWith(out) || stdoutText.contains(out), qPrintable(stdoutText));
        QCOMPARE(stderrText, QString());
    } else {
        QCOMPARE(stdoutText, QString());
        QVERIFY2(stderrText.startsWith(err), qPrintable(stderrText));
        QCOMPARE(stderrText.count(u'\n'), 1); // one line
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
