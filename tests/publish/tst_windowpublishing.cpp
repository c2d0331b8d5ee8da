/*
 * Drives publishing through the main window: the Configure menu entry, the dialog it opens
 * modally, and what happens once a port is opened. LinkFixture supplies the program and a pty that
 * the tests write instrument records into. A Broker started in a temporary folder receives the
 * published rows, and the test reads them back by topic. Before each test function, init points
 * XDG_STATE_HOME at a new temporary folder, so anything the program stores under it stays inside
 * that folder.
 */
#include "Broker.h"
#include "LinkFixture.h"

#include "app/PublishingWiring.h"
#include "link/core/Acquisition.h"
#include "publish/PublishingDialog.h"
#include "publish/core/Publisher.h"
#include "record/RunLog.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {
// Sockets among this process's open files.
int openSockets()
{
    // Counts the entries in /proc/self/fd whose link target contains "socket:". This only works
    // where /proc exists.
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // The fd links point at no real file, so they are listed only with QDir::System.
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        count += QFileInfo(fds.filePath(fd)).symLinkTarget().contains(QLatin1String("socket:"));
    return count;
}

// Configure > Publishing, filled in and confirmed as an operator does.
void choosePublishing(LinkFixture &f, const QString &url, const QString &prefix)
{
    f.program.program().publishing().menuAction()->trigger();
    // Exactly one modal show is expected: the dialog opened by the menu action.
    QCOMPARE(f.program.ui.modalShows.size(), 1);
    // qobject_cast yields null if something other than a PublishingDialog was shown, and the
    // QVERIFY catches that. A failing QVERIFY returns from this helper only.
    auto *dialog = qobject_cast<PublishingDialog *>(f.program.ui.modalShows.last());
    QVERIFY(dialog);
    dialog->findChild<QLineEdit *>("url")->setText(url);
    dialog->findChild<QLineEdit *>("topicPrefix")->setText(prefix);
    dialog->accept();
}
} // namespace

class TestWindowPublishing : public QObject {
    Q_OBJECT
private slots:
    void init();
    void menuEntryComesAfterTheExistingOnes();
    void offOpensNoSocket();
    void readingsArePublishedAndTheStatusShown();

private:
    std::unique_ptr<QTemporaryDir> m_state;
};

void TestWindowPublishing::init()
{
    // Replacing m_state deletes the previous test's folder and makes a new one.
    m_state = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", m_state->path().toUtf8());
}

void TestWindowPublishing::menuEntryComesAfterTheExistingOnes()
{
    LinkFixture f;
    const QList<QAction *> actions = f.program.form1().mnuComm->actions();
    QStringList captions;
    for (QAction *action : actions)
        if (!action->isSeparator())
            captions << action->text();
    // Separators are skipped, so only the captions are compared, in menu order, with Publishing
    // last.
    QCOMPARE(captions, QStringList({"Communication(&R)", "Line feed(&M)", "Decimal point(&D)", "Publishing..."}));
    QCOMPARE(actions.last(), f.program.program().publishing().menuAction());
    QVERIFY(actions.last()->shortcut().isEmpty());
}

void TestWindowPublishing::offOpensNoSocket()
{
    LinkFixture f;
    // Sockets are counted before the port opens, so the comparison covers only sockets opened
    // after that point.
    const int before = openSockets();
    QVERIFY(f.openPort());
    for (int i = 0; i < 5; ++i)
        f.pty.write(instrumentRecord("+12.345"));
    QTRY_COMPARE(f.program.program().acquisition().counterText(), QStringLiteral("5"));
    // Waits a quarter of Publisher::ScanIntervalMs after all five records are counted, then checks
    // that there is no publisher and no new socket.
    QTest::qWait(int(publish::Publisher::ScanIntervalMs) / 4);
    QVERIFY(!f.program.program().publishing().publisher());
    QCOMPARE(openSockets(), before);
    QVERIFY(!f.program.program().publishing().statusLabel()->isVisible());
}

void TestWindowPublishing::readingsArePublishedAndTheStatusShown()
{
    QTemporaryDir brokerFolder;
    Broker broker(brokerFolder.path());
    QVERIFY(broker.start());
    QVERIFY(broker.subscribe("bench/reading"));

    LinkFixture f;
    // The operator's settings before the dialog; OK must leave these exactly as they were.
    const QMap<QString, QString> operatorKeys = f.program.storedSettings();
    choosePublishing(f, broker.url(), "bench");
    // OK stores them under keys of their own, beside the operator's.
    QCOMPARE(f.program.storedSettings(), operatorKeys);
    QVERIFY(f.openPort());
    QVERIFY(f.program.program().publishing().publisher());
    const QList<QByteArray> values = {"+00.001", "-00.002", "+00.003"};
    for (const QByteArray &value : values)
        f.pty.write(instrumentRecord(value));
    QTRY_COMPARE(f.program.program().acquisition().counterText(), QStringLiteral("3"));
    // Rows arrive once the log has them; the session keeps them until read, and gives again
    // what a reader ended before acknowledging (at least once): rows are counted by their
    // number. Logs left in the folder by the functions before this one are published too:
    // only this run's count.
    const QString run = QFileInfo(f.program.program().runLog().logPath()).completeBaseName();
    // Keyed by seq, so a row delivered twice replaces itself and is never counted twice.
    QMap<qint64, QJsonObject> rows;
    // Bounds the loop at 20 s; if it expires, the key comparison below fails and shows what
    // arrived.
    const QDeadlineTimer deadline(20000);
    while (rows.size() < values.size() && !deadline.hasExpired()) {
        for (const QByteArray &line : broker.receive("bench/reading", "bench/reading")) {
            // The JSON starts after the first space. If a line had no space, indexOf gives -1,
            // mid(0) keeps the whole line, and the parse yields an empty object.
            const QJsonObject row = QJsonDocument::fromJson(line.mid(line.indexOf(' ') + 1)).object();
            if (row.value("run").toString() == run)
                rows.insert(row.value("seq").toInteger(), row);
        }
        QTest::qWait(50);
    }
    // seq runs 1, 2, 3 in the order the values were written, so rows[i + 1] pairs with values[i].
    QCOMPARE(rows.keys(), QList<qint64>({1, 2, 3}));
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(rows[i + 1].value("value").toString().toLatin1(), values[i]);
    QLabel *status = f.program.program().publishing().statusLabel();
    // QTRY because the status text updates asynchronously after the broker acknowledges.
    QTRY_COMPARE(status->text(), QStringLiteral("Published: connected, 0 rows waiting"));
    QCOMPARE(status->parentWidget(), f.program.form1().statusBar());
}

QTEST_MAIN(TestWindowPublishing)
#include "tst_windowpublishing.moc"
