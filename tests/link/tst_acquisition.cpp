// The reading's path without a window: records from a pseudo-terminal into
// the cells, by the options as they stand at each record, and the port watch
// on a clock the test moves.

#include "link/core/Acquisition.h"
#include "platform/core/SerialComm.h"
#include "sheet/core/SheetCells.h"
#include "tools/PseudoTerminal.h"

#include "ManualClock.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {
QByteArray record(const QByteArray &value, char terminator = '\r')
{
    return "DCV   " + value + " mV    " + terminator;
}

bool pointLink(const QString &link, const QString &target)
{
    const QString fresh = link + QLatin1String(".new");
    QFile::remove(fresh);
    return QFile::link(target, fresh) && std::rename(QFile::encodeName(fresh), QFile::encodeName(link)) == 0;
}

struct Entry {
    int row, col;
    QString value;
    std::optional<double> number;
    QString counter;
    bool operator==(const Entry &other) const
    {
        return row == other.row && col == other.col && value == other.value && number == other.number
               && counter == other.counter;
    }
};

// A model on a pseudo-terminal, with what it entered.
struct Line {
    Line() : model(cells, port, clock)
    {
        port.setCommPort(pty.slavePath());
        cells.setRow(1); // where the window starts
        cells.setCol(1);
        QObject::connect(&model, &Acquisition::recordEntered, &model, [this](const link::EnteredRecord &r) {
            entries.push_back({r.row, r.col, r.value, r.number, r.counter});
            times.push_back(r.msecsSinceEpoch);
            received.push_back(r.received);
        });
    }
    PseudoTerminal pty;
    sheet::SheetCells cells;
    SerialComm port;
    ManualClock clock;
    Acquisition model;
    std::vector<Entry> entries;
    std::vector<qint64> times;
    QStringList received;
};
} // namespace

Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(std::vector<Entry>)
Q_DECLARE_METATYPE(QList<QByteArray>)

namespace QTest {
template <>
char *toString(const std::vector<Entry> &entries)
{
    QStringList shown;
    for (const Entry &e : entries)
        shown << QStringLiteral("(%1,%2) %3 %4 #%5")
                     .arg(e.row)
                     .arg(e.col)
                     .arg(e.value, e.number ? QString::number(*e.number) : QStringLiteral("-"), e.counter);
    return qstrdup(shown.join(QLatin1String("; ")).toUtf8().constData());
}
} // namespace QTest

class TestAcquisition : public QObject {
    Q_OBJECT
private slots:
    void recordsIntoCells_data();
    void recordsIntoCells();
    void optionsHoldFromTheNextRecord();
    void sheetFullOncePerArrival();
    void closingForgetsAPartRecord();
    void backlogTakenInSlices();
    void watch_data();
    void watch();
};

void TestAcquisition::recordsIntoCells_data()
{
    using D = link::Direction;
    QTest::addColumn<bool>("period");
    QTest::addColumn<link::Direction>("direction");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<std::vector<Entry>>("entered");
    const QByteArray a = record("+01.500"), b = record("-00.250"), c = record("  OVER ");
    QTest::newRow("down, blocks of 2") << true << D::Longitudinal << "2" << QList<QByteArray>{a + b + a}
                                       << std::vector<Entry>{{1, 1, "+01.500", 1.5, "1"},
                                                             {2, 1, "-00.250", -0.25, "2"},
                                                             {1, 2, "+01.500", 1.5, "3"}};
    QTest::newRow("across, blocks of 2") << true << D::Lateral << "2" << QList<QByteArray>{a, b, a}
                                         << std::vector<Entry>{{1, 1, "+01.500", 1.5, "1"},
                                                               {1, 2, "-00.250", -0.25, "2"},
                                                               {2, 1, "+01.500", 1.5, "3"}};
    QTest::newRow("comma: written with it, and a number still") << false << D::Longitudinal << "400"
                                                                << QList<QByteArray>{a}
                                                                << std::vector<Entry>{{1, 1, "+01,500", 1.5, "1"}};
    QTest::newRow("a value that is no number") << true << D::Longitudinal << "400" << QList<QByteArray>{c}
                                               << std::vector<Entry>{{1, 1, "  OVER ", std::nullopt, "1"}};
    QTest::newRow("a bad record: ERR, no count, the next kept")
        << true << D::Longitudinal << "400" << QList<QByteArray>{record("+09.999", '\n') + a, b}
        << std::vector<Entry>{{1, 1, "ERR", std::nullopt, "0"}, {2, 1, "+01.500", 1.5, "1"},
                              {3, 1, "-00.250", -0.25, "2"}};
    QTest::newRow("one too short, the rest written apart")
        << true << D::Longitudinal << "400" << QList<QByteArray>{a.mid(1), b, a}
        << std::vector<Entry>{{1, 1, "ERR", std::nullopt, "0"}, {2, 1, "-00.250", -0.25, "1"},
                              {3, 1, "+01.500", 1.5, "2"}};
}

void TestAcquisition::recordsIntoCells()
{
    QFETCH(bool, period);
    QFETCH(link::Direction, direction);
    QFETCH(QString, count);
    QFETCH(QList<QByteArray>, writes);
    QFETCH(std::vector<Entry>, entered);
    Line line;
    line.model.setDecimalPeriod(period);
    line.model.setDirection(direction);
    line.model.setCountText(count);
    line.model.open();
    for (const QByteArray &write : writes) {
        line.pty.write(write);
        QTest::qWait(20); // taken apart, not as one read
    }
    QTRY_COMPARE(line.entries.size(), entered.size());
    QCOMPARE(line.entries, entered);
    for (const Entry &e : entered)
        QCOMPARE(line.cells.cell(e.row, e.col), e.value);
    QCOMPARE(line.model.counterText(), entered.back().counter);
    QCOMPARE(line.times.front(), line.clock.msecsSinceEpoch());
}

// What a control shows is what the next record uses, whether it was confirmed or not.
void TestAcquisition::optionsHoldFromTheNextRecord()
{
    Line line;
    line.model.setCountText(QStringLiteral("400"));
    QSignalSpy counterShown(&line.model, &Acquisition::counterTextChanged);
    line.model.open();
    line.pty.write(record("+01.500"));
    QTRY_COMPARE(line.entries.size(), size_t(1));
    line.model.setDecimalPeriod(false);
    line.model.setCounterText(QStringLiteral("39999"));
    line.model.setAnchorColText(QStringLiteral("3"));
    line.model.setDirection(link::Direction::Lateral);
    line.model.setCountText(QStringLiteral("-5")); // a block already full: the next row, at the anchor
    line.clock.advance(1500);
    line.pty.write(record("+02.500"));
    QTRY_COMPARE(line.entries.size(), size_t(2));
    QCOMPARE(line.entries[1], (Entry{2, 1, "+02,500", 2.5, "40000"}));
    QCOMPARE(line.times[1] - line.times[0], qint64(1500));
    QCOMPARE(line.cells.row(), 3);
    QCOMPARE(line.cells.col(), 3);
    QCOMPARE(counterShown.size(), 3); // by each reading, and once by the setter
    line.pty.write(record("+03.500"));
    QTRY_COMPARE(line.entries.size(), size_t(3));
    QCOMPARE(line.entries[2].counter, QStringLiteral("0"));
}

void TestAcquisition::sheetFullOncePerArrival()
{
    Line line;
    QSignalSpy full(&line.model, &Acquisition::sheetFull);
    line.model.setCountText(QStringLiteral("400"));
    line.cells.setRow(sheet::LastDataRow);
    line.cells.setCol(sheet::LastDataCol);
    line.model.open();
    line.pty.write(record("+00.001") + record("+00.002") + record("+00.003"));
    QTRY_COMPARE(line.entries.size(), size_t(3));
    QCOMPARE(full.size(), 1);
    QCOMPARE(line.entries[1].col, sheet::GuardCol);
    // Back at the last data cell, the next arrival is news again.
    line.cells.setRow(sheet::LastDataRow);
    line.cells.setCol(sheet::LastDataCol);
    line.pty.write(record("+00.004") + record("+00.005"));
    QTRY_COMPARE(line.entries.size(), size_t(5));
    QCOMPARE(full.size(), 2);
}

// Part of a record, then the port closed and opened: the next record stands alone.
void TestAcquisition::closingForgetsAPartRecord()
{
    Line line;
    line.model.open();
    line.pty.write(record("+00.001").left(9));
    QTest::qWait(50); // lets the port take the part; no record can come of it
    QVERIFY(line.entries.empty());
    QSignalSpy closed(&line.model, &Acquisition::closed), opened(&line.model, &Acquisition::opened);
    line.model.close();
    line.model.open();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(opened.size(), 1);
    line.pty.write(record("+00.002"));
    QTRY_COMPARE(line.entries.size(), size_t(1));
    QCOMPARE(line.entries[0].value, QStringLiteral("+00.002"));
}

// A backlog is taken a budget's worth at a time with the event loop turning
// between, so a click or a repaint waits for one slice, not for the backlog.
void TestAcquisition::backlogTakenInSlices()
{
    Line line;
    line.model.setCountText(QStringLiteral("400"));
    constexpr int backlog = 150;
    constexpr qint64 perRecordNs = Acquisition::TakingBudgetNs / 3;
    QByteArray written;
    for (int i = 1; i <= backlog; ++i)
        written += record("+" + QByteArray::number(i).rightJustified(6, '0'));
    const int recordSize = int(written.size() / backlog);
    bool whole = false;
    std::optional<size_t> takenAtTurn;
    QObject::connect(&line.model, &Acquisition::recordEntered, &line.model, [&] {
        // Each record uses up a third of the budget on the model's clock.
        line.clock.advanceNs(perRecordNs);
        if (line.entries.size() != 1)
            return;
        // The rest of the backlog is in the port before taking goes on.
        whole = QTest::qWaitFor([&] { return line.port.inBufferCount() >= (backlog - 1) * recordSize; });
        QTimer::singleShot(0, &line.model, [&] { takenAtTurn = line.entries.size(); });
    });
    line.model.open();
    line.pty.write(written);
    QTRY_COMPARE(line.entries.size(), size_t(backlog));
    QVERIFY(whole);
    QVERIFY(takenAtTurn.has_value());
    // One slice: the budget, overrun by at most the record that crossed it.
    QVERIFY2(qint64(*takenAtTurn) * perRecordNs <= Acquisition::TakingBudgetNs + perRecordNs,
             qPrintable(QStringLiteral("%1 records taken before the event loop turned").arg(*takenAtTurn)));
    QCOMPARE(line.entries.back().value, QStringLiteral("+000150"));
    QCOMPARE(line.entries.back().row, backlog);
}

void TestAcquisition::watch_data()
{
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<bool>("closeWhileWaiting");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("reopened") << true << false << true;
    QTest::newRow("not to be reopened") << false << false << false;
    QTest::newRow("closing stops the waiting") << true << true << false;
}

// The device is lost, then a new one appears behind the same name: the watch
// looks every interval, on the test's clock.
void TestAcquisition::watch()
{
    QFETCH(bool, reopen);
    QFETCH(bool, closeWhileWaiting);
    QFETCH(bool, reopened);
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("meter"));
    auto before = std::make_unique<PseudoTerminal>();
    PseudoTerminal after;
    QVERIFY(pointLink(name, before->slavePath()));
    Line line;
    line.port.setCommPort(name);
    line.model.setReopenWhenDeviceReturns(reopen);
    QSignalSpy lost(&line.model, &Acquisition::lost), closed(&line.model, &Acquisition::closed),
        waiting(&line.model, &Acquisition::waitingForDeviceBegins),
        opened(&line.model, &Acquisition::opened), back(&line.model, &Acquisition::reopened);
    line.model.open();
    before->write(record("+00.001"));
    QTRY_COMPARE(line.entries.size(), size_t(1));

    before.reset();
    QTRY_COMPARE(lost.size(), 1);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(waiting.size(), reopen ? 1 : 0);
    QCOMPARE(line.model.waitingForDevice(), reopen);
    line.clock.advance(3 * Acquisition::WatchIntervalMs); // the name still leads to the lost device
    QVERIFY(!line.model.isOpen());
    if (closeWhileWaiting)
        line.model.close();

    QVERIFY(pointLink(name, after.slavePath()));
    line.clock.advance(Acquisition::WatchIntervalMs - 1);
    QVERIFY(!line.model.isOpen());
    line.clock.advance(1);
    QCOMPARE(line.model.isOpen(), reopened);
    QCOMPARE(back.size(), reopened ? 1 : 0);
    QCOMPARE(opened.size(), reopened ? 2 : 1);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(line.clock.activeAlarms(), 0);
    if (reopened) {
        after.write(record("+00.002"));
        QTRY_COMPARE(line.entries.size(), size_t(2));
        QCOMPARE(line.entries[1].value, QStringLiteral("+00.002"));
    }
}

QTEST_GUILESS_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
