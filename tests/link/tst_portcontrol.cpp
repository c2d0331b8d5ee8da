/*
 * Exercises the program's serial-port controls: the start button, the communication dialog (Form2)
 * with OK, Cancel and the instrument choice, and the watch that notices a lost device and may
 * reopen it. Each test builds its own LinkFixture, acts only through widgets and menu actions, and
 * then checks three things: the port state on Form1's Comm1, the messages and notices the scripted
 * interaction recorded, and the settings the program stored. Pseudo-terminals act as the devices.
 * Symlinks repointed by pointLink play a replugged adapter, and a ManualClock lets the replug
 * tests step the watch by PortControl::WatchIntervalMs. OpenWatch uses inotify to prove that a
 * check never opened a file.
 */
#include "LinkFixture.h"
#include "ManualClock.h"

#include "app/InstrumentWiring.h"
#include "link/PortControl.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSerialPort>
#include <QTemporaryDir>

#include <list>
#include <memory>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Checks one modal box from the link code: the text must contain the expected name or reason, with
// the Communication title, a warning icon and a single OK button. A failed check returns only from
// this helper; the calling test goes on, already marked failed.
void compareCommunicationMessage(const ScriptedInteraction::Message &message, const QString &naming)
{
    QVERIFY2(message.text.contains(naming), qPrintable(message.text));
    QCOMPARE(message.title, QStringLiteral("Communication"));
    QCOMPARE(message.icon, MessageIcon::Warning);
    QCOMPARE(message.buttons, MessageButtons::Ok);
}

// The "connection lost" box: shown without blocking, up until closed.
void compareLostNotice(const ScriptedInteraction::Notice &notice, const QString &naming)
{
    // The text must both begin with the fixed opening and name the port, so another warning that
    // merely mentions the port does not pass.
    QVERIFY2(notice.text.startsWith(QLatin1String("The connection to ")) && notice.text.contains(naming),
             qPrintable(notice.text));
    QCOMPARE(notice.title, QStringLiteral("Communication"));
    QCOMPARE(notice.icon, MessageIcon::Warning);
}

// The second line of a port message: the device, where its link leads, and why.
template <typename Shown>
QString deviceLineOf(const Shown &message)
{
    // Any text that is not exactly two lines yields an empty string, so a comparison against an
    // expected device line fails instead of matching some other line.
    const QStringList lines = message.text.split(QLatin1Char('\n'));
    return lines.size() == 2 ? lines[1] : QString();
}

// Points the link at target at once, as udev does when an adapter comes back.
bool pointLink(const QString &link, const QString &target)
{
    // The new link is made under a side name and renamed over the old one. rename replaces the
    // destination in one step, so a reader of link sees the old target or the new one, never no
    // link at all.
    const QString fresh = link + QLatin1String(".new");
    // A .new left by an earlier call would make QFile::link fail, so it is removed first; the
    // result is false if linking or renaming fails.
    QFile::remove(fresh);
    return QFile::link(target, fresh) && ::rename(QFile::encodeName(fresh), QFile::encodeName(link)) == 0;
}

// Counts the opens of one file, to show that a check never opened it.
class OpenWatch {
public:
    // Non-blocking, so opens() returns at once when nothing has been opened instead of waiting for
    // an event.
    explicit OpenWatch(const QString &path) : m_fd(inotify_init1(IN_NONBLOCK))
    {
        // Only IN_OPEN is watched, on the file itself; the watch must exist before the program
        // touches the file for its opens to be counted.
        inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() { ::close(m_fd); }
    int opens()
    {
        char events[4096];
        // One read drains every pending event. A non-blocking read with nothing pending returns
        // -1, which maps to 0.
        const ssize_t size = ::read(m_fd, events, sizeof events);
        // Each event is counted as one bare inotify_event; for a watch on a file, not a folder,
        // the events carry no name. A 4096-byte buffer holds 256 such events.
        return size > 0 ? int(size / sizeof(inotify_event)) : 0;
    }

private:
    int m_fd;
};
} // namespace

// Each private slot is one Qt Test case. A slot with a matching _data slot runs once for each row
// added there.
class TestPortControl : public QObject {
    Q_OBJECT
private slots:
    void startButtonOpensAndCloses();
    void communicationDialogOnlyWhileClosed();
    void okAppliesToThePort_data();
    void okAppliesToThePort();
    void okRefusesWhatThePortCannotUse_data();
    void okRefusesWhatThePortCannotUse();
    void absentDeviceIsKeptOnlyWhenAsked_data();
    void absentDeviceIsKeptOnlyWhenAsked();
    void cancelAppliesNothing_data();
    void cancelAppliesNothing();
    void instrumentChoice();
    void checksNeverOpen();
    void openFailures_data();
    void openFailures();
    void unplugIsReportedOnce();
    void unplugWhileAWarningIsShownIsNoticedBesideIt();
    void replug_data();
    void replug();
    void lostPseudoTerminalNumberServesAnother();
    void portListFollowsTheDevices();
    void typingStaysAsTyped();
};

void TestPortControl::startButtonOpensAndCloses()
{
    LinkFixture f;
    QPushButton *test = f.program.form1().test;
    QCOMPARE(test->text(), QStringLiteral("Communication Start"));
    QVERIFY(f.openPort());
    QCOMPARE(test->text(), QStringLiteral("Now Communicating"));
    // Clicking while the port is open closes Comm1, and the text returns to the start label.
    test->click();
    QVERIFY(!f.program.form1().Comm1->portOpen());
    QCOMPARE(test->text(), QStringLiteral("Communication Start"));
}

void TestPortControl::communicationDialogOnlyWhileClosed()
{
    LinkFixture f;
    Form1 &form = f.program.form1();
    QVERIFY(f.openPort());
    // While the port is open, the Control menu shows nothing, modal or not.
    form.mnuCntrol->trigger();
    QVERIFY(f.program.ui.modalShows.isEmpty());
    QVERIFY(!f.program.form2().isVisible());
    // Once the port is closed by the button, the same menu shows Form2 modally and raises no
    // warning.
    form.test->click();
    form.mnuCntrol->trigger();
    QCOMPARE(f.program.ui.modalShows, QList<QWidget *>{&f.program.form2()});
    QVERIFY(f.program.form2().isVisible());
    QVERIFY(f.program.ui.messages.isEmpty());
}

void TestPortControl::okAppliesToThePort_data()
{
    QTest::addColumn<bool>("reopen");
    QTest::newRow("reopen on") << true;
    QTest::newRow("reopen off") << false;
}

void TestPortControl::okAppliesToThePort()
{
    QFETCH(bool, reopen);
    LinkFixture f;
    Form2 &dialog = f.program.form2();
    f.program.form1().mnuCntrol->trigger();
    // A fresh fixture has nothing stored, so this checks the default of the reconnect box.
    QVERIFY(dialog.chkReconnect->isChecked()); // on when never stored
    dialog.cmbBorate->setCurrentText(QStringLiteral("19200,n,8,2"));
    dialog.cmbCom->setCurrentText(f.pty.slavePath());
    dialog.chkReconnect->setChecked(reopen);
    // OK applies the settings and the port to Comm1 and hides the dialog, but it does not open the
    // port.
    dialog.btnSet->click();
    SerialComm &comm = *f.program.form1().Comm1;
    QCOMPARE(comm.settings(), QStringLiteral("19200,n,8,2"));
    QCOMPARE(comm.commPort(), f.pty.slavePath());
    QCOMPARE(comm.devicePath(), f.pty.slavePath());
    QVERIFY(!comm.portOpen());
    QVERIFY(!dialog.isVisible());
    // Stored by OK, so a run that crashes keeps them; the instrument left as it was stores nothing.
    QCOMPARE(f.program.storedSettings(),
             (QMap<QString, QString>{{"Reconnect", reopen ? "True" : "False"},
                                     {"Bourate", "19200,n,8,2"},
                                     {"Comport", f.pty.slavePath()}}));

    // A second program built from nothing but the stored map must read every value back, which
    // shows that OK alone wrote them.
    TestProgram next(f.program.storedSettings()); // as after a crash: no exit stored anything
    next.start();
    QCOMPARE(next.form2().chkReconnect->isChecked(), reopen);
    QCOMPARE(next.form1().Comm1->settings(), QStringLiteral("19200,n,8,2"));
    QCOMPARE(next.form1().Comm1->commPort(), f.pty.slavePath());
}

void TestPortControl::okRefusesWhatThePortCannotUse_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("named");
    // named is the text the warning must contain: usually the rejected input itself, but for 1.5
    // stop bits and for empty settings the message names what is accepted instead.
    QTest::newRow("parity letter") << "9600,x,8,1" << "pty" << "9600,x,8,1";
    QTest::newRow("data bits") << "9600,n,9,1" << "pty" << "9600,n,9,1";
    QTest::newRow("stop bits") << "9600,n,8,3" << "pty" << "9600,n,8,3";
    QTest::newRow("1.5 stop bits") << "9600,n,8,1.5" << "pty" << "stop bits 1 or 2";
    QTest::newRow("speed") << "fast,n,8,1" << "pty" << "fast,n,8,1";
    QTest::newRow("empty settings") << "" << "pty" << "such as 9600,n,8,1";
    // The port values "pty", "file" and anything containing "link" are turned into real paths by
    // the test; the rest are typed as they stand.
    QTest::newRow("port name of another system") << "9600,n,8,1" << "COM3" << "COM3";
    QTest::newRow("port 0") << "9600,n,8,1" << "0" << "\"0\"";
    QTest::newRow("not a terminal") << "9600,n,8,1" << "/dev/null" << "not a serial port";
    QTest::newRow("plain file") << "9600,n,8,1" << "file" << "not a serial port";
    QTest::newRow("link to what is no terminal") << "9600,n,8,1" << "link to /dev/null" << "not a serial port";
}

void TestPortControl::okRefusesWhatThePortCannotUse()
{
    QFETCH(QString, settings);
    QFETCH(QString, port);
    QFETCH(QString, named);
    LinkFixture f;
    QTemporaryDir folder;
    // Every case is given a port that exists, or a settings value that is refused, so only one
    // fault is tested at a time.
    if (port == QLatin1String("pty")) {
        port = f.pty.slavePath();
    } else if (port == QLatin1String("file")) {
        port = folder.filePath(QStringLiteral("port"));
        // An empty regular file; it is closed when file leaves this block.
        QFile file(port);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (port.contains(QLatin1String("link"))) {
        // Only the /dev/null row leads to an existing target; any other link row would dangle at
        // "gone".
        const QString target = port.endsWith(QLatin1String("/dev/null")) ? QStringLiteral("/dev/null")
                                                                           : folder.filePath(QStringLiteral("gone"));
        port = folder.filePath(QStringLiteral("meter"));
        QVERIFY(QFile::link(target, port));
    }
    Form2 &dialog = f.program.form2();
    f.program.form1().mnuCntrol->trigger();
    dialog.cmbBorate->setCurrentText(settings);
    dialog.cmbCom->setCurrentText(port);
    dialog.btnSet->click();
    // Exactly one warning, the dialog stays up for correction, Comm1 keeps its start-up settings,
    // and nothing is stored.
    QCOMPARE(f.program.ui.messages.size(), 1);
    compareCommunicationMessage(f.program.ui.messages.first(), named);
    QVERIFY(dialog.isVisible());
    QCOMPARE(f.program.form1().Comm1->settings(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(f.program.form1().Comm1->commPort(), f.program.pty.slavePath()); // the one start-up put it on
    QVERIFY(f.program.storedSettings().isEmpty());
}

// Neither OK nor the start button opens what is no terminal, even to find that out.
void TestPortControl::checksNeverOpen()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("watchdog"));
    {
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
    const QString link = folder.filePath(QStringLiteral("meter"));
    QVERIFY(QFile::link(file, link));
    OpenWatch watch(file);
    // The link is stored as the port before start-up, so the start button tries it without any
    // dialog.
    LinkFixture f({{"Comport", link}});
    f.program.form1().test->click();
    QCOMPARE(f.program.ui.messages.size(), 1);
    compareCommunicationMessage(f.program.ui.messages.first(), QStringLiteral("not a serial port"));
    // The device line names both the link and the file it leads to.
    QCOMPARE(deviceLineOf(f.program.ui.messages.first()), QStringLiteral("%1 (%2): not a device.").arg(link, file));
    f.program.form1().mnuCntrol->trigger();
    // OK with the same refused port gives the second warning counted next.
    f.program.form2().btnSet->click();
    QCOMPARE(f.program.ui.messages.size(), 2);
    QVERIFY(!f.program.form1().Comm1->portOpen());
    // Zero opens across both checks: the target was judged without being opened.
    QCOMPARE(watch.opens(), 0);
}

void TestPortControl::openFailures_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("deviceLine");
    // For the "in use" row, deviceLine is empty because the reason text comes from the system; the
    // test checks only the port prefix of that line.
    QTest::newRow("absent") << "/dev/talm-no-such-port" << "no such device"
                            << "/dev/talm-no-such-port: No such file or directory.";
    QTest::newRow("not a serial port") << "/dev/null" << "not a serial port"
                                       << "/dev/null: a device that is not a terminal.";
    QTest::newRow("in use") << "pty" << "in use by another program" << "";
}

// Running as root, a permission failure cannot be made here; its text names the dialout group.
void TestPortControl::openFailures()
{
    QFETCH(QString, port);
    QFETCH(QString, deviceLine);
    PseudoTerminal pty;
    // A second opener of the same pty slave. It is opened only for the "in use" row, so that the
    // program's own open then fails.
    QSerialPort holder(pty.slavePath());
    if (port == QLatin1String("pty")) {
        QVERIFY(holder.open(QIODevice::ReadWrite));
        port = pty.slavePath();
    }
    // Stored before the program starts, as a port chosen in an earlier run.
    LinkFixture f({{"Comport", port}});
    f.program.form1().test->click();
    QVERIFY(!f.program.form1().Comm1->portOpen());
    QCOMPARE(f.program.form1().test->text(), QStringLiteral("Communication Start"));
    QCOMPARE(f.program.ui.messages.size(), 1);
    const ScriptedInteraction::Message &message = f.program.ui.messages.first();
    compareCommunicationMessage(message, port);
    QFETCH(QString, reason);
    // The reason is looked for only in the first line; the second line is the device line checked
    // after it.
    QVERIFY(message.text.split(QLatin1Char('\n')).first().contains(reason));
    if (deviceLine.isEmpty())
        QVERIFY2(deviceLineOf(message).startsWith(port + QLatin1String(": ")), qPrintable(message.text));
    else
        QCOMPARE(deviceLineOf(message), deviceLine);
}

void TestPortControl::unplugIsReportedOnce()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    // Closing the master side ends the pseudo-terminal as if the device were pulled.
    f.pty.closeMaster();
    // The loss is noticed through the event loop, so QTRY waits for it instead of checking at
    // once.
    QTRY_COMPARE(f.program.ui.notices.size(), 1);
    const ScriptedInteraction::Notice &notice = f.program.ui.notices.first();
    compareLostNotice(notice, f.pty.slavePath());
    // The notice is non-blocking and still up, since nobody has closed it.
    QVERIFY(notice.open);
    QVERIFY(notice.text.contains(QLatin1String("reopened when the device comes back")));
    // Not Qt's stale "File exists".
    QCOMPARE(deviceLineOf(notice), f.pty.slavePath() + QLatin1String(": the device is no longer there."));
    QVERIFY(!f.program.form1().Comm1->portOpen());
    QCOMPARE(f.program.form1().test->text(), QStringLiteral("Communication Start"));
    // 200 ms of real time gives a repeated report time to appear; the count must stay at one, with
    // no modal message.
    QTest::qWait(200);
    QCOMPARE(f.program.ui.notices.size(), 1);
    QVERIFY(f.program.ui.messages.isEmpty());
}

// A loss while the sheet-full box waits on the operator is shown at once,
// beside it, and no box opens inside another.
void TestPortControl::unplugWhileAWarningIsShownIsNoticedBesideIt()
{
    LinkFixture f;
    f.program.form4().Text1->clear(); // no count: every reading ends in the sheet-full warning
    QVERIFY(f.openPort());
    int shown = 0, deepest = 0;
    qsizetype noticesWhileWarned = 0;
    // Runs while a modal message is up. shown counts the boxes open at once and deepest records
    // the most, so a box opening inside another would make deepest 2.
    f.program.ui.whileMessageShown = [&] {
        deepest = std::max(deepest, ++shown);
        // Only during the first message: the device is pulled, and the notice must arrive while
        // the warning still blocks.
        if (f.program.ui.messages.size() == 1) {
            f.pty.closeMaster();
            QTRY_COMPARE_WITH_TIMEOUT(f.program.ui.notices.size(), 1, 5000);
            noticesWhileWarned = f.program.ui.notices.size();
        }
        --shown;
    };
    // One reading is enough to bring up the sheet-full warning, since the count was cleared.
    f.pty.write(instrumentRecord("+12.345"));
    QTRY_COMPARE(f.program.ui.notices.size(), 1);
    QCOMPARE(noticesWhileWarned, 1);
    QCOMPARE(deepest, 1);
    QCOMPARE(f.program.ui.messages.size(), 1);
    // The single modal message is the sheet-full warning itself; the loss shows only as a notice.
    QCOMPARE(f.program.ui.messages.first().title, QStringLiteral("エディタ"));
    compareLostNotice(f.program.ui.notices.first(), f.pty.slavePath());
    QCOMPARE(f.program.form1().test->text(), QStringLiteral("Communication Start"));
}

void TestPortControl::replug_data()
{
    QTest::addColumn<QString>("reopen");
    QTest::addColumn<QString>("whileWaiting"); // what the operator does once the loss is reported
    QTest::addColumn<bool>("reopened");
    // reopen is the stored Reconnect text ("True" or "False"); reopened says whether the watch
    // must reopen the port after the replug.
    QTest::newRow("reopened") << "True" << "" << true;
    QTest::newRow("check box off") << "False" << "" << false;
    QTest::newRow("start button stops the waiting") << "True" << "start button" << false;
    // No reopening behind the back of an operator who is changing the settings.
    QTest::newRow("communication dialog stops the waiting") << "True" << "communication dialog" << false;
}

// A name in a folder of its own that leads to one pseudo-terminal, and after the
// "replug" to another, as a /dev/serial/by-id/ name leads to a new ttyUSB.
void TestPortControl::replug()
{
    QFETCH(QString, reopen);
    QFETCH(QString, whileWaiting);
    QFETCH(bool, reopened);
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("usb-Maker_Meter_0042-if00"));
    PseudoTerminal before, after;
    QVERIFY(pointLink(link, before.slavePath()));
    ManualClock clock; // the watch looks when the test moves it
    // Settings stored before start-up, plus the manual clock, so the watch looks only when the
    // test advances it.
    LinkFixture f({{"Comport", link}, {"Bourate", "19200,n,8,2"}, {"Reconnect", reopen}}, {}, &clock);
    Form1 &form = f.program.form1();
    form.test->click();
    QVERIFY(form.Comm1->portOpen());
    before.write(instrumentRecord("+000001"));
    // The first record lands in row 1, column 1, which proves the port really reads.
    QTRY_COMPARE(f.cell(1, 1), QStringLiteral("+000001"));

    before.closeMaster();
    QTRY_COMPARE(f.program.ui.notices.size(), 1);
    const ScriptedInteraction::Notice &message = f.program.ui.notices.first();
    compareLostNotice(message, link);
    // The notice promises reopening only when Reconnect is stored as True.
    QCOMPARE(message.text.contains(QLatin1String("will be reopened")), reopen == QLatin1String("True"));
    // The device line names the link and the dead pty it still leads to.
    QCOMPARE(deviceLineOf(message),
             QStringLiteral("%1 (%2): the device is no longer there.").arg(link, before.slavePath()));
    QCOMPARE(form.test->text(), QStringLiteral("Communication Start"));
    if (whileWaiting == QLatin1String("start button")) {
        form.test->click();
    } else if (whileWaiting == QLatin1String("communication dialog")) {
        form.mnuCntrol->trigger();
        QCOMPARE(f.program.ui.modalShows, QList<QWidget *>{&f.program.form2()});
        QVERIFY(f.program.form2().isVisible());
    }
    // For two intervals the link still leads to the dead pty, and the watch must not reopen it.
    clock.advance(2 * PortControl::WatchIntervalMs);
    QVERIFY(!form.Comm1->portOpen());

    // Now the name leads to a live pty, as after a replug.
    QVERIFY(pointLink(link, after.slavePath()));
    if (reopened) {
        // One interval after the replug is enough for the watch to reopen.
        clock.advance(PortControl::WatchIntervalMs);
        QVERIFY(form.Comm1->portOpen());
        QCOMPARE(form.test->text(), QStringLiteral("Now Communicating"));
        // The reopened port keeps the stored settings, not the defaults.
        QCOMPARE(form.Comm1->settings(), QStringLiteral("19200,n,8,2"));
        after.write(instrumentRecord("+000002"));
        QTRY_COMPARE(f.cell(2, 1), QStringLiteral("+000002"));
        // Its news is in the status line now.
        QVERIFY(!f.program.ui.notices.first().open);
    } else {
        // Three intervals with the device back: in these rows the watch was off or stopped, so the
        // port stays closed.
        clock.advance(3 * PortControl::WatchIntervalMs);
        QVERIFY(!form.Comm1->portOpen());
        QCOMPARE(form.test->text(), QStringLiteral("Communication Start"));
        QVERIFY(f.program.ui.notices.first().open);
        // Started again by hand: the box goes too.
        f.program.form2().hide();
        form.test->click();
        QVERIFY(form.Comm1->portOpen());
        // Opening by hand closes the lost-connection box, so no stale notice stays up.
        QVERIFY(!f.program.ui.notices.first().open);
    }
    QCOMPARE(f.program.ui.notices.size(), 1);
    QVERIFY(f.program.ui.messages.isEmpty());
}

// The number of a lost pseudo-terminal soon serves some other program (a
// terminal window, a test): a link still leading there is no returned device.
void TestPortControl::lostPseudoTerminalNumberServesAnother()
{
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("meter"));
    // Held in a unique_ptr so that the pseudo-terminal can be destroyed in the middle of the test.
    auto lost = std::make_unique<PseudoTerminal>();
    const QString number = lost->slavePath();
    QVERIFY(pointLink(link, number));
    ManualClock clock;
    LinkFixture f({{"Comport", link}}, {}, &clock);
    f.program.form1().test->click();
    QVERIFY(f.program.form1().Comm1->portOpen());
    // Destroying it frees the number and makes the program notice the loss.
    lost.reset();
    QTRY_COMPARE(f.program.ui.notices.size(), 1);
    std::list<PseudoTerminal> others;
    // New pseudo-terminals are made, up to 8, until one gets the lost number. A std::list keeps
    // every earlier one alive, so their numbers stay taken.
    while (others.size() < 8 && (others.empty() || others.back().slavePath() != number))
        others.emplace_back();
    // When no new terminal got the number, the case cannot be built here.
    if (others.back().slavePath() != number)
        QSKIP("the lost number was taken by another program");
    // The link now leads to a live pty owned by someone else; the watch must not take it for the
    // returned device.
    clock.advance(3 * PortControl::WatchIntervalMs);
    QVERIFY(!f.program.form1().Comm1->portOpen());
}

namespace {
// Pairs each item's text with its Form2::DetailsRole data, in the order the box shows them.
QList<PortChoice> listed(const QComboBox &box)
{
    QList<PortChoice> entries;
    for (int i = 0; i < box.count(); ++i)
        entries.append({box.itemText(i), box.itemData(i, Form2::DetailsRole).toString()});
    return entries;
}

// One string per list, so a failed QCOMPARE shows both lists line by line.
QString entriesText(const QList<PortChoice> &entries)
{
    QStringList lines;
    for (const PortChoice &entry : entries)
        lines << entry.text + QLatin1String(" | ") + entry.details;
    return lines.join(QLatin1Char('\n'));
}
} // namespace

// The list is made again at every opening of the dialog, from what the system
// lists then: an adapter plugged in after start-up appears.
void TestPortControl::portListFollowsTheDevices()
{
    LinkFixture f;
    // The lister is replaced so that the listed devices are what the test says, not what this
    // machine has.
    QList<SerialDeviceInfo> devices = {{"/dev/ttyS0", "", "", "", false, {}}};
    f.program.form1().Comm1->setDeviceLister([&devices] { return devices; });
    Form2 &dialog = f.program.form2();
    f.program.form1().mnuCntrol->trigger();
    QList<PortChoice> expected;
    // The numbers 1 to 15 are always listed. Number n is /dev/ttyS(n-1), so only 1 shows a device
    // here: /dev/ttyS0.
    for (int number = 1; number <= 15; ++number)
        expected.append({QString::number(number), number == 1 ? "/dev/ttyS0" : ""});
    QCOMPARE(entriesText(listed(*dialog.cmbCom)), entriesText(expected));
    // A path with no device behind it.
    dialog.cmbCom->setCurrentText(QStringLiteral("/dev/ttyACM"));
    dialog.btnSet->click(); // refused: the dialog stays
    QVERIFY(dialog.isVisible());
    // "2" is chosen but never confirmed, to see whether it survives the rebuild.
    dialog.cmbCom->setCurrentText(QStringLiteral("2"));
    dialog.hide();

    // Devices added after the first opening must appear the next time the dialog opens.
    devices << SerialDeviceInfo{"/dev/ttyS20", "", "", "", false, {}}
            << SerialDeviceInfo{"/dev/ttyUSB1", "USB-Serial Controller", "Prolific", "", true, {}}
            << SerialDeviceInfo{"/dev/ttyACM0", "Meter 3000", "Maker", "0042", true,
                                {"/dev/serial/by-id/usb-Maker_Meter_3000_0042-if00"}};
    f.program.form1().mnuCntrol->trigger();
    // /dev/ttyS0 gets no row of its own beside number 1. The details join the non-empty
    // description, maker and "serial number" parts; a by-id alias follows its device with "the
    // same device as". The order differs from the order added, and it is checked exactly.
    expected << PortChoice{"/dev/ttyACM0", "Meter 3000, Maker, serial number 0042"}
             << PortChoice{"/dev/serial/by-id/usb-Maker_Meter_3000_0042-if00", "the same device as /dev/ttyACM0"}
             << PortChoice{"/dev/ttyUSB1", "USB-Serial Controller, Prolific"} << PortChoice{"/dev/ttyS20", ""};
    QCOMPARE(entriesText(listed(*dialog.cmbCom)), entriesText(expected));
    // Rebuilding the list keeps the text that was in the box.
    QCOMPARE(dialog.cmbCom->currentText(), QStringLiteral("2"));
}

// Neither box turns a typed beginning into a listed entry.
void TestPortControl::typingStaysAsTyped()
{
    LinkFixture f;
    f.program.form1().Comm1->setDeviceLister([] {
        return QList<SerialDeviceInfo>{{"/dev/ttyUSB0", "", "", "", true, {}}};
    });
    f.program.form1().mnuCntrol->trigger();
    Form2 &dialog = f.program.form2();
    // Both edit lines start empty and take focus, so each keystroke is typed into an empty box.
    for (QComboBox *box : {dialog.cmbBorate, dialog.cmbCom}) {
        box->lineEdit()->clear();
        box->lineEdit()->setFocus();
    }
    QTest::keyClicks(dialog.cmbBorate->lineEdit(), QStringLiteral("9600,n,8"));
    QTest::keyClicks(dialog.cmbCom->lineEdit(), QStringLiteral("/dev/tty"));
    QCOMPARE(dialog.cmbBorate->currentText(), QStringLiteral("9600,n,8"));
    QCOMPARE(dialog.cmbCom->currentText(), QStringLiteral("/dev/tty"));
    // Indexes 0 to 14 are the fifteen numbers, so 15 is the first device row: /dev/ttyUSB0.
    dialog.cmbCom->setCurrentIndex(15);
    QCOMPARE(dialog.cmbCom->currentText(), QStringLiteral("/dev/ttyUSB0"));
}

// A device that is not there now (an adapter plugged in later) is kept only
// when the operator says so; answered No, nothing is applied.
void TestPortControl::absentDeviceIsKeptOnlyWhenAsked_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("deviceLine");
    QTest::addColumn<bool>("keep");
    for (const bool keep : {true, false}) {
        const char *answer = keep ? " kept" : " refused";
        QTest::newRow(QByteArray("absent device").append(answer))
            << "/dev/serial/by-id/usb-talm-no-such-adapter" << "/dev/serial/by-id/usb-talm-no-such-adapter: " << keep;
        // "15" is the number for /dev/ttyS14, and no such device is there.
        QTest::newRow(QByteArray("numbered port with no device").append(answer)) << "15" << "/dev/ttyS14: " << keep;
        // The real link path and its device line are filled in by the test.
        QTest::newRow(QByteArray("dangling link").append(answer)) << "dangling link" << "" << keep;
    }
}

void TestPortControl::absentDeviceIsKeptOnlyWhenAsked()
{
    QFETCH(QString, port);
    QFETCH(QString, deviceLine);
    QFETCH(bool, keep);
    QTemporaryDir folder;
    if (port == QLatin1String("dangling link")) {
        port = folder.filePath(QStringLiteral("meter"));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone")), port));
        // The device line of a dangling link begins with the link name, then says where it leads.
        deviceLine = port + QLatin1String(": the link leads to");
    }
    LinkFixture f;
    // The single scripted answer to the Yes/No question.
    f.program.ui.messageAnswers = {keep ? MessageAnswer::Yes : MessageAnswer::No};
    Form2 &dialog = f.program.form2();
    f.program.form1().mnuCntrol->trigger();
    dialog.cmbCom->setCurrentText(port);
    dialog.btnSet->click();
    QCOMPARE(f.program.ui.messages.size(), 1);
    const ScriptedInteraction::Message &question = f.program.ui.messages.first();
    QVERIFY2(question.text.startsWith(QLatin1String("The device is not there now. Keep it?\n")), qPrintable(question.text));
    QVERIFY2(deviceLineOf(question).startsWith(deviceLine), qPrintable(question.text));
    QCOMPARE(question.buttons, MessageButtons::YesNo);
    // Answered Yes, the dialog closes and the port is applied and stored. Answered No, the dialog
    // stays and neither Comm1 nor the stored settings change.
    QCOMPARE(dialog.isVisible(), !keep);
    QCOMPARE(f.program.form1().Comm1->commPort(), keep ? port : f.program.pty.slavePath());
    QCOMPARE(f.program.storedSettings().value(QStringLiteral("Comport")), keep ? port : QString());
    if (keep) {
        // Kept, it opens only once the device is there: until then the start button says why not.
        f.program.form1().test->click();
        QVERIFY(!f.program.form1().Comm1->portOpen());
        QCOMPARE(f.program.ui.messages.size(), 2);
        compareCommunicationMessage(f.program.ui.messages.last(), QStringLiteral("no such device"));
    }
}

void TestPortControl::cancelAppliesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
}

void TestPortControl::cancelAppliesNothing()
{
    QFETCH(QString, how);
    LinkFixture f;
    Form2 &dialog = f.program.form2();
    const QString portBefore = f.program.form1().Comm1->commPort();
    f.program.form1().mnuCntrol->trigger();
    QVERIFY(dialog.isVisible());
    dialog.cmbBorate->setCurrentText(QStringLiteral("19200,n,8,2"));
    dialog.cmbCom->setCurrentText(QStringLiteral("/dev/talm-no-such-port"));
    // The last instrument is picked so that a Cancel that applied anything would show in the
    // profile.
    dialog.cmbInstrument->setCurrentIndex(dialog.cmbInstrument->count() - 1);
    if (how == QLatin1String("button"))
        dialog.btnCancel->click();
    else if (how == QLatin1String("escape"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        QVERIFY(dialog.close());
    QVERIFY(!dialog.isVisible());
    QVERIFY(f.program.ui.messages.isEmpty());
    QCOMPARE(f.program.form1().Comm1->settings(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(f.program.form1().Comm1->commPort(), portBefore);
    QVERIFY(f.program.storedSettings().isEmpty());
    // Whichever way the dialog is left, nothing is applied, shown or stored.
    QCOMPARE(f.program.program().instrument().profileName(), QStringLiteral("Fixed record"));
    // Opened again, it shows what is in use, not what was typed before Cancel.
    f.program.form1().mnuCntrol->trigger();
    QCOMPARE(dialog.cmbBorate->currentText(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(dialog.cmbCom->currentText(), portBefore);
    QCOMPARE(dialog.cmbInstrument->currentIndex(), 0);
}

// The profiles are listed with the fixed record first and chosen when none
// or an unknown one is stored; OK stores a changed choice and applies it.
void TestPortControl::instrumentChoice()
{
    const QString balance = QStringLiteral("MT-SICS balance");
    // A null string means no Instrument key is stored; the other value is a name no profile has.
    for (const QString &stored : {QString(), QStringLiteral("No such instrument")}) {
        LinkFixture f(stored.isNull() ? QMap<QString, QString>{} : QMap<QString, QString>{{"Instrument", stored}});
        Form2 &dialog = f.program.form2();
        f.program.form1().mnuCntrol->trigger();
        QCOMPARE(dialog.cmbInstrument->count(), 6); // the shipped ones, the fixed record once
        QCOMPARE(dialog.cmbInstrument->itemText(0), QStringLiteral("Fixed record"));
        QCOMPARE(dialog.cmbInstrument->currentIndex(), 0);
        // Greater than 0: the balance is listed, and it is not in the place of the fixed record.
        QVERIFY(dialog.cmbInstrument->findText(balance) > 0);
        QCOMPARE(f.program.program().instrument().profileName(), QStringLiteral("Fixed record"));
    }

    LinkFixture f;
    Form2 &dialog = f.program.form2();
    f.program.form1().mnuCntrol->trigger();
    dialog.cmbCom->setCurrentText(f.pty.slavePath());
    dialog.cmbInstrument->setCurrentText(balance);
    dialog.btnSet->click();
    // OK both stores the choice and puts it in use at once.
    QCOMPARE(f.program.storedSettings().value(QStringLiteral("Instrument")), balance);
    QCOMPARE(f.program.program().instrument().profileName(), balance);
    QVERIFY(f.program.program().instrument().profileAsks());

    // A program started only from the stored map must come up with the balance profile.
    TestProgram next(f.program.storedSettings());
    next.start();
    QCOMPARE(next.program().instrument().profileName(), balance);
    next.form1().mnuCntrol->trigger();
    QCOMPARE(next.form2().cmbInstrument->currentText(), balance);
    // Exit still writes its five keys and leaves the choice as OK stored it.
    next.form1().mnuEnd->trigger();
    QCOMPARE(next.storedSettings().value(QStringLiteral("Instrument")), balance);
}

QTEST_MAIN(TestPortControl)
#include "tst_portcontrol.moc"
