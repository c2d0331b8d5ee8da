#include "LinkFixture.h"

#include "app/FullSheetPages.h"
#include "forms/Form4.h"
#include "platform/FrameClock.h"
#include "record/core/LogWriter.h"
#include "sheet/SheetGrid.h"
#include "support/PacedWrites.h"
#include "ManualClock.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using Chunks = QList<QByteArray>;

namespace {
const QByteArray Good = instrumentRecord("+12.345");

// The texts entered down column 1, from row 1 to the first empty cell.
QStringList enteredDownColumnOne(LinkFixture &f)
{
    QStringList texts;
    for (int row = 1; !f.cell(row, 1).isEmpty(); ++row)
        texts << f.cell(row, 1);
    return texts;
}

QByteArray numbered(int number)
{
    return instrumentRecord(QByteArray::number(number).rightJustified(6, '0').prepend('+'));
}
} // namespace

class TestReception : public QObject {
    Q_OBJECT
private slots:
    void wellFormed_data();
    void wellFormed();
    void malformedAndIncomplete_data();
    void malformedAndIncomplete();
    void everyRecordOfABurst_data();
    void everyRecordOfABurst();
    void splitAtEveryPosition();
    void screenFollowsByFrames();
    void framesNeverFasterThanTheDisplay();
    void fieldsTakeTheLastReadingOfAFrame();
    void fieldsWaitForTheFrameOnTheClock();
    void framesShowWhatThePortHeldBack();
    void slowReadingDrawnInTheTurnThatTookIt();
    void counter_data();
    void counter();
    void sheetFullWarnsOncePerArrival();
    void floodIntoAFullSheetLeavesTheOperatorInCharge();
    void fullSheetSavedAsAPageWhenChosen_data();
    void fullSheetSavedAsAPageWhenChosen();
    void fullSheetChoiceStoredByOk();
    void recordsBehindARecordWithNoReturnAreKept();
    void readingsWhileOptionDialogsAreOpen();
    void blocksStartAtTheClickedCell_data();
    void blocksStartAtTheClickedCell();
    void startButtonBeginsANewStream();
};

void TestReception::wellFormed_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("comma");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("period") << "True" << "False" << QByteArray("+12.345") << "+12.345";
    QTest::newRow("comma") << "False" << "True" << QByteArray("+12.345") << "+12,345";
    QTest::newRow("comma, point at 6") << "False" << "True" << QByteArray("+1234.5") << "+1234,5";
    QTest::newRow("neither: as comma") << "False" << "False" << QByteArray("+12.345") << "+12,345";
    QTest::newRow("blanks kept") << "True" << "False" << QByteArray("  1.5  ") << "  1.5  ";
}

void TestReception::wellFormed()
{
    QFETCH(QString, period);
    QFETCH(QString, comma);
    QFETCH(QByteArray, value);
    QFETCH(QString, shown);
    LinkFixture f({{"dperiod", period}, {"dcomma", comma}});
    QVERIFY(f.openPort());
    f.pty.write(instrumentRecord(value));
    QTRY_COMPARE(f.program.form1().Text3->text(), QStringLiteral("1"));
    QCOMPARE(f.program.form1().Text1->text(), shown);
    QCOMPARE(f.program.form1().Text2->text(), QStringLiteral("mV    "));
    QCOMPARE(f.cell(1, 1), shown);
    QCOMPARE(f.program.cells().row(), 2);
    QCOMPARE(f.program.cells().col(), 1);
    QVERIFY2(f.program.ui.messages.isEmpty(), qPrintable(f.program.ui.messages.value(0).text));
}

void TestReception::malformedAndIncomplete_data()
{
    const QByteArray a = numbered(1), b = numbered(2), c = numbered(3);
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QStringList>("entered");
    QTest::addColumn<QString>("counter");
    QTest::newRow("line feed at 21") << Chunks{instrumentRecord("+12.345", "mV    ", '\n')} << QStringList{"ERR"}
                                     << "0";
    QTest::newRow("20 characters wait") << Chunks{Good.left(20)} << QStringList{} << "0";
    QTest::newRow("short record, then one") << Chunks{"+1.0 V\r", b} << QStringList{"ERR", "+000002"} << "1";
    QTest::newRow("joined mid-record") << Chunks{a.mid(4) + b + c} << QStringList{"ERR", "+000002", "+000003"}
                                       << "2";
    QTest::newRow("rest of the found record comes later")
        << Chunks{a.mid(4) + b.left(4), b.mid(4)} << QStringList{"ERR", "+000002"} << "1";
}

void TestReception::malformedAndIncomplete()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, entered);
    LinkFixture f;
    QVERIFY(f.openPort());
    for (const QByteArray &chunk : chunks) {
        f.pty.write(chunk);
        QTest::qWait(30); // so each chunk is read on its own
    }
    QTRY_COMPARE(enteredDownColumnOne(f), entered);
    QTest::qWait(50);
    QCOMPARE(enteredDownColumnOne(f), entered);
    QTEST(f.program.form1().Text3->text(), "counter");
    QCOMPARE(f.program.cells().row(), entered.size() + 1);
    QVERIFY2(f.program.ui.messages.isEmpty(), qPrintable(f.program.ui.messages.value(0).text));
}

void TestReception::everyRecordOfABurst_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("42 characters at once") << 2;
    QTest::newRow("100 records in one write") << 100;
}

void TestReception::everyRecordOfABurst()
{
    QFETCH(int, records);
    LinkFixture f;
    QVERIFY(f.openPort());
    QByteArray burst;
    QStringList expected;
    for (int number = 1; number <= records; ++number) {
        burst += numbered(number);
        expected << QString::fromLatin1(numbered(number).mid(6, 7));
    }
    f.pty.write(burst);
    QTRY_COMPARE(f.program.form1().Text3->text(), QString::number(records));
    QCOMPARE(enteredDownColumnOne(f), expected);
}

void TestReception::splitAtEveryPosition()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    QStringList expected;
    for (int split = 1; split < 21; ++split) {
        const QByteArray record = numbered(split);
        f.pty.write(record.left(split));
        QTRY_COMPARE(f.program.form1().Comm1->inBufferCount(), split);
        f.pty.write(record.mid(split));
        QTRY_COMPARE(f.program.form1().Text3->text(), QString::number(split));
        expected << QString::fromLatin1(record.mid(6, 7));
    }
    QCOMPARE(enteredDownColumnOne(f), expected);
}

// Readings faster than the display: the fields hold the last one by the next
// frame and are drawn again then; the view steps a page, the cursor on top.
void TestReception::screenFollowsByFrames()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    Form1 &form = f.program.form1();
    QByteArray burst;
    for (int number = 1; number <= 60; ++number)
        burst += numbered(number);
    f.pty.write(burst);
    QTRY_COMPARE(form.Text3->text(), QStringLiteral("60"));
    QCOMPARE(form.Text1->text(), QStringLiteral("+000060"));
    QTRY_VERIFY(form.Text1->updatesEnabled() && form.Text2->updatesEnabled() && form.Text3->updatesEnabled());
    QTRY_VERIFY(!FrameClock::instance().pending());
    // Where the page stepped depends on how the burst was read; the cursor is on it.
    SheetGrid &grid = *form.MSFlexGrid1;
    const int top = grid.rowAt(0) + 1;
    QVERIFY2(top > 1 && top <= 61, qPrintable(QString::number(top)));
    QVERIFY(grid.viewport()->rect().contains(grid.visualRect(grid.model()->index(60, 0))));
    QCOMPARE(grid.columnAt(0) + 1, 1);
}

// Readings a millisecond apart are drawn once a display frame: a frame a little
// short of the display's would paint more pages a second than it can show.
void TestReception::framesNeverFasterThanTheDisplay()
{
    // Timed as each frame begins, before the program's own handlers (the
    // port's records taken at its start among them): timed after them, a
    // frame whose handlers took longer than the next frame's seemed to come early.
    QObject timing;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> frames;
    QObject::connect(&FrameClock::instance(), &FrameClock::frameBegins, &timing,
                     [&] { frames.append(clock.nsecsElapsed()); });
    LinkFixture f;
    QVERIFY(f.openPort());
    constexpr int Readings = 150;
    for (int number = 1; number <= Readings; ++number) {
        f.pty.write(numbered(number));
        QTest::qWait(1);
    }
    QTRY_COMPARE(f.cell(Readings, 1), QString::fromLatin1(numbered(Readings).mid(6, 7)));
    QVERIFY2(frames.size() >= 4, qPrintable(QString::number(frames.size())));
    // What lies between the clock's own start of a frame and this timing may
    // vary by some microseconds; a frame cut to whole milliseconds comes
    // hundreds of microseconds early.
    constexpr qint64 TimingSlackNs = 50'000;
    for (qsizetype at = 1; at < frames.size(); ++at)
        QVERIFY2(frames[at] - frames[at - 1] >= FrameClock::instance().intervalNs() - TimingSlackNs,
                 qPrintable(QStringLiteral("%1 ns after the frame before").arg(frames[at] - frames[at - 1])));
}

// Readings less than a frame apart: the fields take the last one's texts at
// the frame, except a field another hand set meanwhile, which keeps that text.
void TestReception::fieldsTakeTheLastReadingOfAFrame()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    Form1 &form = f.program.form1();
    const auto enterNow = [&](int number) {
        f.pty.write(numbered(number));
        QElapsedTimer waited;
        waited.start();
        while (f.cell(number, 1).isEmpty() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return !f.cell(number, 1).isEmpty();
    };
    QVERIFY(enterNow(1));
    QVERIFY(enterNow(2));
    form.Text3->setText(QStringLiteral("0")); // the counter's reset, before the frame
    QVERIFY(enterNow(3));
    QVERIFY(enterNow(4));
    QTRY_VERIFY(!FrameClock::instance().pending());
    QCOMPARE(form.Text1->text(), QStringLiteral("+000004"));
    QCOMPARE(form.Text3->text(), QStringLiteral("2"));
    form.Text2->setText(QStringLiteral("unit")); // the unit field cleared by a cell's click, say
    QVERIFY(enterNow(5));
    form.Text2->setText(QString());
    QTRY_VERIFY(!FrameClock::instance().pending());
    QCOMPARE(form.Text1->text(), QStringLiteral("+000005"));
    QCOMPARE(form.Text2->text(), QString());
    QCOMPARE(form.Text3->text(), QStringLiteral("3"));
    QCOMPARE(f.cell(4, 1), QStringLiteral("+000004"));
}

// Readings crowding in are read a few at a time, the port resting between
// reads: what it holds back is taken as a frame begins, so the frame shows
// the last reading that had arrived.
// The frames on a clock the test moves: a reading within a frame of the last
// shown waits for the frame, whatever time the machine takes.
void TestReception::fieldsWaitForTheFrameOnTheClock()
{
    ManualClock clock;
    FrameClock &frames = FrameClock::instance();
    frames.useClock(clock);
    struct Restore {
        ~Restore() { FrameClock::instance().useClock(timing::systemClock()); }
    } restore;
    LinkFixture f;
    QVERIFY(f.openPort());
    Form1 &form = f.program.form1();
    f.pty.write(numbered(1));
    QTRY_COMPARE(f.cell(1, 1), QStringLiteral("+000001"));
    QCOMPARE(form.Text1->text(), QStringLiteral("+000001")); // the first is shown at once
    f.pty.write(numbered(2) + numbered(3));
    QTRY_COMPARE(f.cell(3, 1), QStringLiteral("+000003"));
    QCOMPARE(form.Text1->text(), QStringLiteral("+000001"));
    QCOMPARE(form.Text3->text(), QStringLiteral("1"));
    QVERIFY(frames.pending());
    clock.advanceNs(frames.intervalNs() - 1);
    QCOMPARE(form.Text1->text(), QStringLiteral("+000001"));
    clock.advance(1);
    QCOMPARE(form.Text1->text(), QStringLiteral("+000003"));
    QCOMPARE(form.Text3->text(), QStringLiteral("3"));
    // A frame later, the next reading is shown as it comes.
    clock.advanceNs(frames.intervalNs());
    f.pty.write(numbered(4));
    QTRY_COMPARE(form.Text1->text(), QStringLiteral("+000004"));
}

void TestReception::framesShowWhatThePortHeldBack()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    Form1 &form = f.program.form1();
    constexpr int Readings = 390; // down column 1
    const QString last = QString::fromLatin1(numbered(Readings).mid(6, 7));
    const auto lastEntered = [&] {
        const int row = f.program.cells().row();
        return row > 1 ? f.cell(row - 1, 1) : QString();
    };
    // A plain event loop: QTest's waits sleep between turns.
    QEventLoop loop;
    QTimer::singleShot(FailedWaitMs, &loop, &QEventLoop::quit);
    connect(form.Comm1, &SerialComm::OnComm, &loop, [&] {
        if (lastEntered() == last)
            loop.quit();
    });
    int frames = 0, restingAtFrame = 0;
    QStringList stale;
    connect(&FrameClock::instance(), &FrameClock::frame, &loop, [&] {
        ++frames;
        restingAtFrame += form.Comm1->resting();
        if (form.Text1->text() != lastEntered())
            stale << form.Text1->text() + QStringLiteral(" for ") + lastEntered();
    });
    {
        PacedWrites writes(f.pty, Readings, std::chrono::microseconds(400), numbered);
        loop.exec();
    }
    QCOMPARE(lastEntered(), last);
    QVERIFY2(frames >= 3, qPrintable(QString::number(frames)));
    QCOMPARE(restingAtFrame, 0);
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join(u',')));
}

// A reading after a quiet spell is drawn before the event loop turns again:
// its frame is due already, so waiting for the frame's timer would only cost turns.
void TestReception::slowReadingDrawnInTheTurnThatTookIt()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    Form1 &form = f.program.form1();
    bool frameLeftPending = true, fieldHeld = true;
    QObject::connect(form.Comm1, &SerialComm::OnComm, &form, [&] {
        frameLeftPending = FrameClock::instance().pending();
        fieldHeld = !form.Text1->updatesEnabled();
    });
    QTest::qWait(3 * FrameClock::instance().intervalMs());
    f.pty.write(numbered(1));
    QTRY_COMPARE(f.cell(1, 1), QStringLiteral("+000001"));
    QCOMPARE(form.Text1->text(), QStringLiteral("+000001"));
    QVERIFY(!frameLeftPending);
    QVERIFY(!fieldHeld);
}

void TestReception::counter_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("39999") << "39999" << "40000";
    QTest::newRow("40000") << "40000" << "0";
    QTest::newRow("letters") << "abc" << "1";
}

void TestReception::counter()
{
    QFETCH(QString, before);
    LinkFixture f;
    QVERIFY(f.openPort());
    f.program.form1().Text3->setText(before);
    f.pty.write(Good);
    QTRY_COMPARE(f.cell(1, 1), QStringLiteral("+12.345"));
    QTEST(f.program.form1().Text3->text(), "after");
    QCOMPARE(f.program.cells().row(), 2);
    QVERIFY2(f.program.ui.messages.isEmpty(), qPrintable(f.program.ui.messages.value(0).text));
}

// Count 1, down from column 100: the first reading moves the cursor into the
// guard column and warns; the next ones cannot wrap out of it and are written
// there without a box. Once the cursor has been moved out, the next arrival
// warns again. An empty count box refuses every move: one warning too.
void TestReception::sheetFullWarnsOncePerArrival()
{
    LinkFixture f;
    f.program.form4().Text1->setText(QStringLiteral("1"));
    f.program.cells().setCol(100);
    QVERIFY(f.openPort());
    f.pty.write(numbered(1) + numbered(2) + numbered(3));
    QTRY_COMPARE(f.program.form1().Text3->text(), QStringLiteral("3"));
    QTest::qWait(50);
    QCOMPARE(f.program.ui.messages.size(), 1);
    const ScriptedInteraction::Message &message = f.program.ui.messages.first();
    // The system's line stays whole; the English one says where readings go and names the log.
    const QStringList lines = message.text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(), QStringLiteral("シートがいっぱいです。"));
    QVERIFY2(lines.last().contains(QLatin1String("hidden last cell")), qPrintable(lines.last()));
    QVERIFY2(lines.last().contains(QLatin1String("readings log /")), qPrintable(lines.last()));
    QCOMPARE(message.title, QStringLiteral("エディタ"));
    QCOMPARE(message.icon, MessageIcon::Warning);
    QCOMPARE(message.buttons, MessageButtons::Ok);
    QCOMPARE(f.cell(1, 100), QStringLiteral("+000001"));
    QCOMPARE(f.cell(1, 101), QStringLiteral("+000003"));
    QCOMPARE(f.program.cells().row(), 1);
    QCOMPARE(f.program.cells().col(), 101);

    f.program.cells().setRow(2);
    f.program.cells().setCol(100);
    f.pty.write(numbered(4));
    QTRY_COMPARE(f.program.ui.messages.size(), 2);
    QCOMPARE(f.cell(2, 100), QStringLiteral("+000004"));

    f.program.cells().setRow(3);
    f.program.cells().setCol(1);
    f.program.form4().Text1->clear();
    f.pty.write(numbered(5) + numbered(6));
    QTRY_COMPARE(f.program.form1().Text3->text(), QStringLiteral("6"));
    QTest::qWait(50);
    QCOMPARE(f.program.ui.messages.size(), 3);
    QCOMPARE(f.cell(3, 1), QStringLiteral("+000006"));
}

// A full sheet, count 1 down from column 100 of row 5, anchor at row 3,
// column 2. By default (never stored, or stored off) the box warns and the
// next reading goes into the guard cell. Chosen, the full sheet is saved as a
// page in the sheet's format beside the log, emptied, and the next reading
// goes to the anchor; no box, and the status line names the page.
void TestReception::fullSheetSavedAsAPageWhenChosen_data()
{
    QTest::addColumn<QString>("stored"); // SaveFullSheet; empty: never stored
    QTest::addColumn<bool>("pages");
    QTest::newRow("never stored: the box") << "" << false;
    QTest::newRow("stored False: the box") << "False" << false;
    QTest::newRow("stored True: a page") << "True" << true;
}

void TestReception::fullSheetSavedAsAPageWhenChosen()
{
    QFETCH(QString, stored);
    QFETCH(bool, pages);
    QMap<QString, QString> settings;
    if (!stored.isEmpty())
        settings.insert(QStringLiteral("SaveFullSheet"), stored);
    LinkFixture f(settings);
    QCOMPARE(f.program.form4().chkSaveFullSheet->isChecked(), pages);
    QSignalSpy saved(&f.program.program().fullSheetPages(), &FullSheetPages::pageSaved);
    f.program.form4().Text1->setText(QStringLiteral("1"));
    f.program.form1().Drow->setText(QStringLiteral("3"));
    f.program.form1().Dcol->setText(QStringLiteral("2"));
    f.program.cells().setRow(5);
    f.program.cells().setCol(100);
    QVERIFY(f.openPort());
    f.pty.write(numbered(1));
    QTRY_COMPARE(f.program.form1().Text3->text(), QStringLiteral("1"));
    f.pty.write(numbered(2));
    QTRY_COMPARE(f.program.form1().Text3->text(), QStringLiteral("2"));
    QTest::qWait(50);
    if (!pages) {
        QCOMPARE(f.program.ui.messages.size(), 1);
        QCOMPARE(saved.size(), 0);
        QCOMPARE(f.cell(5, 100), QStringLiteral("+000001"));
        QCOMPARE(f.cell(3, 101), QStringLiteral("+000002")); // the guard cell, at the anchor's row
        return;
    }
    QVERIFY2(f.program.ui.messages.isEmpty(), qPrintable(f.program.ui.messages.value(0).text));
    QCOMPARE(saved.size(), 1);
    const QString page = saved.first().first().toString();
    QCOMPARE(f.cell(5, 100), QString());
    QCOMPARE(f.cell(3, 2), QStringLiteral("+000002"));
    QVERIFY2(f.program.form1().statusBar()->currentMessage().contains(QFileInfo(page).fileName()),
             qPrintable(f.program.form1().statusBar()->currentMessage()));
    QCOMPARE(QFileInfo(page).absolutePath(), QFileInfo(record::logFolder()).absoluteFilePath());
    QFile file(page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    QCOMPARE(rows.size(), 401); // 400 lines, each ended
    QCOMPARE(rows.at(4).split(',').at(99), QByteArray("+000001"));
    QCOMPARE(rows.at(2).split(',').at(1), QByteArray());
}

// Only the Line Feed dialog's OK stores the choice.
void TestReception::fullSheetChoiceStoredByOk()
{
    LinkFixture f;
    f.program.form1().mnuMove->trigger();
    Form4 &dialog = f.program.form4();
    dialog.chkSaveFullSheet->setChecked(true);
    QVERIFY(!f.program.storedSettings().contains(QStringLiteral("SaveFullSheet")));
    dialog.Command1->click();
    QVERIFY2(f.program.ui.messages.isEmpty(), qPrintable(f.program.ui.messages.value(0).text));
    QCOMPARE(f.program.storedSettings().value(QStringLiteral("SaveFullSheet")), QStringLiteral("True"));
    QVERIFY(f.program.program().fullSheetPages().enabled());
}

// The instrument floods a full sheet. The port is read and the readings are
// entered while the warning is up; once it is closed, the start button is
// taken at once and no second warning comes.
void TestReception::floodIntoAFullSheetLeavesTheOperatorInCharge()
{
    LinkFixture f;
    f.program.cells().setRow(400);
    f.program.cells().setCol(100);
    QVERIFY(f.openPort());
    Form1 &form = f.program.form1();
    std::atomic<bool> flooding{true};
    const int master = f.pty.master();
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::thread instrument([&] {
        QByteArray block;
        for (int number = 1; number <= 100; ++number)
            block += numbered(number);
        qsizetype done = 0;
        while (flooding) {
            const ssize_t n = ::write(master, block.constData() + done, size_t(block.size() - done));
            if (n > 0)
                done = (done + n) % block.size();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int countWhenShown = 0, waitingAtClose = 0;
    bool closed = false;
    f.program.ui.whileMessageShown = [&] {
        countWhenShown = form.Text3->text().toInt();
        QTest::qWait(300);
        waitingAtClose = form.Comm1->inBufferCount();
        closed = true;
    };
    QTRY_VERIFY(closed);
    QVERIFY2(form.Text3->text().toInt() > countWhenShown + 100, "readings stop while the warning is up");
    QVERIFY(waitingAtClose <= SerialComm::MaxWaiting);

    QElapsedTimer sincePress;
    const QPoint middle = form.test->rect().center();
    const QPoint global = form.test->mapToGlobal(middle);
    QCoreApplication::postEvent(form.test, new QMouseEvent(QEvent::MouseButtonPress, middle, global, Qt::LeftButton,
                                                           Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(form.test, new QMouseEvent(QEvent::MouseButtonRelease, middle, global,
                                                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    sincePress.start();
    QTRY_VERIFY(!form.Comm1->portOpen());
    const qint64 pressToClose = sincePress.elapsed();
    flooding = false;
    instrument.join();
    // At once, not when the instrument stops; a second leaves room for a loaded machine.
    QVERIFY2(pressToClose <= 1000, qPrintable(QString::number(pressToClose)));
    QTest::qWait(50);
    QCOMPARE(f.program.ui.messages.size(), 1);
    QCOMPARE(f.cell(400, 100), QStringLiteral("+000001"));
    QCOMPARE(form.test->text(), QStringLiteral("Communication Start"));
}

// A record with no carriage return costs nothing behind it: the records that
// one large write left in the system's buffer beyond the first read are all entered.
void TestReception::recordsBehindARecordWithNoReturnAreKept()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    QByteArray write = instrumentRecord("+12.345", "mV    ", '\n');
    QStringList expected{"ERR"};
    for (int number = 1; number <= 500; ++number) { // 10,500 characters: more than one read takes
        write += numbered(number);
        expected << QStringLiteral("+%1").arg(number, 6, 10, QLatin1Char('0'));
    }
    f.pty.write(write);
    QTRY_COMPARE(f.cell(1, 1), QStringLiteral("ERR"));
    // Blocks of 400 down: the 501st record is the 101st of column 2.
    QTRY_COMPARE(f.cell(101, 2), QStringLiteral("+000500"));
    f.pty.write(numbered(900));
    expected << QStringLiteral("+000900");
    QTRY_COMPARE(f.cell(102, 2), QStringLiteral("+000900"));
    QStringList entered;
    for (int index = 0; index < expected.size(); ++index)
        entered << f.cell(index % 400 + 1, index / 400 + 1);
    QCOMPARE(entered, expected);
    QTRY_COMPARE(f.program.form1().Text3->text(), QStringLiteral("501")); // at the next frame
    QVERIFY(f.program.ui.messages.isEmpty()); // the port was not taken for lost
}

void TestReception::readingsWhileOptionDialogsAreOpen()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    Form1 &form = f.program.form1();

    form.mnuDp->trigger();
    QCOMPARE(f.program.ui.modalShows, QList<QWidget *>{&f.program.form3()});
    f.program.form3().Option2->click(); // comma, not confirmed
    f.pty.write(Good);
    QTRY_COMPARE(f.cell(1, 1), QStringLiteral("+12,345"));

    form.mnuMove->trigger();
    QCOMPARE(f.program.ui.modalShows.last(), &f.program.form4());
    f.program.form4().Option2->click(); // lateral, not confirmed
    f.pty.write(Good);
    QTRY_COMPARE(f.cell(2, 1), QStringLiteral("+12,345"));
    QCOMPARE(f.program.cells().row(), 2);
    QCOMPARE(f.program.cells().col(), 2);
    QVERIFY(f.program.form3().isVisible());
    QVERIFY(f.program.form4().isVisible());
}

// The anchor is the row clicked for blocks down a column, the column clicked
// for blocks along a row: (5,3) tells them apart, where (1,1) would not.
void TestReception::blocksStartAtTheClickedCell_data()
{
    QTest::addColumn<QString>("longitudinal");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("down a column") << "True" << QStringList{"5,3", "6,3", "5,4", "6,4"};
    QTest::newRow("along a row") << "False" << QStringList{"5,3", "5,4", "6,3", "6,4"};
}

void TestReception::blocksStartAtTheClickedCell()
{
    QFETCH(QString, longitudinal);
    QFETCH(QStringList, cells);
    LinkFixture f({{"Kaigyo", "2"}, {"Tate", longitudinal}, {"Yoko", longitudinal == "True" ? "False" : "True"}});
    SheetGrid &grid = *f.program.form1().MSFlexGrid1;
    const QModelIndex clicked = grid.model()->index(5 - 1, 3 - 1);
    grid.scrollTo(clicked);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(clicked).center());
    QVERIFY(f.openPort());
    for (int number = 1; number <= cells.size(); ++number)
        f.pty.write(numbered(number));
    QTRY_COMPARE(f.program.form1().Text3->text(), QString::number(cells.size()));
    for (int number = 1; number <= cells.size(); ++number) {
        const QStringList place = cells.at(number - 1).split(QLatin1Char(','));
        QCOMPARE(f.cell(place.at(0).toInt(), place.at(1).toInt()), QString::fromLatin1(numbered(number).mid(6, 7)));
    }
}

// A part-record carried before the port was closed belongs to no record after.
void TestReception::startButtonBeginsANewStream()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    f.pty.write(numbered(1).mid(4) + numbered(2).left(4));
    QTRY_COMPARE(f.cell(1, 1), QStringLiteral("ERR"));
    f.program.form1().test->click();
    f.program.form1().test->click();
    QVERIFY(f.program.form1().Comm1->portOpen());
    f.pty.write(numbered(3));
    QTRY_COMPARE(f.cell(2, 1), QStringLiteral("+000003"));
}

QTEST_MAIN(TestReception)
#include "tst_reception.moc"
