#include "LinkFixture.h"


#include <QLineEdit>
#include <QRadioButton>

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
    void counter_data();
    void counter();
    void sheetFullWarningsOneAtATime();
    void readingsWhileOptionDialogsAreOpen();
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
    QVERIFY(f.program.ui.messages.isEmpty());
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
    QVERIFY(f.program.ui.messages.isEmpty());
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
    QVERIFY(f.program.ui.messages.isEmpty());
}

// Count 1, down from column 100: the first reading moves the cursor into the
// guard column, the next ones cannot wrap out of it. Each warns; readings that
// arrive while a warning is shown wait for it.
void TestReception::sheetFullWarningsOneAtATime()
{
    LinkFixture f;
    f.program.form4().Text1->setText(QStringLiteral("1"));
    f.program.cells().setCol(100);
    QVERIFY(f.openPort());
    int shown = 0, deepest = 0;
    f.program.ui.whileMessageShown = [&] {
        deepest = std::max(deepest, ++shown);
        if (f.program.ui.messages.size() == 1)
            f.pty.write(numbered(2) + numbered(3));
        QTest::qWait(100);
        --shown;
    };
    f.pty.write(numbered(1));
    QTRY_COMPARE(f.program.ui.messages.size(), 3);
    QCOMPARE(deepest, 1);
    for (const ScriptedInteraction::Message &message : f.program.ui.messages) {
        QCOMPARE(message.text, QStringLiteral("シートがいっぱいです。"));
        QCOMPARE(message.title, QStringLiteral("エディタ"));
        QCOMPARE(message.icon, MessageIcon::Warning);
        QCOMPARE(message.buttons, MessageButtons::Ok);
    }
    QCOMPARE(f.cell(1, 100), QStringLiteral("+000001"));
    QCOMPARE(f.cell(1, 101), QStringLiteral("+000003"));
    QCOMPARE(f.program.cells().row(), 1);
    QCOMPARE(f.program.cells().col(), 101);
    QCOMPARE(f.program.form1().Text3->text(), QStringLiteral("3"));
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
