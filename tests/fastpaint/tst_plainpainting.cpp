// With plain painting asked for, nothing is copied from a kept picture and
// the fields draw neither their own text nor their backdrop: each widget
// paints as Qt paints it.

#include "fastpaint/CachedLookStyle.h"
#include "fastpaint/PlainPainting.h"
#include "fastpaint/PlainTextField.h"
#include "fastpaint/StylePicture.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

class TestPlainPainting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void valuesThatAsk_data();
    void valuesThatAsk();
    void noPictureIsCopied();
    void widgetsKeepQtsStyle();
    void fieldLeavesItsPlaceToTheParent();
};

void TestPlainPainting::initTestCase()
{
    qputenv("TALM_PLAIN_PAINTING", "1");
    QVERIFY(fastpaint::plainPainting());
}

void TestPlainPainting::valuesThatAsk_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("asks");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("any word") << QByteArray("yes") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("0 with a newline") << QByteArray("0\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("blank") << QByteArray(" ") << false;
}

void TestPlainPainting::valuesThatAsk()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, asks);
    QCOMPARE(fastpaint::asksPlainPainting(value), asks);
}

// The header, the scroll bars and the cells copy pictures only where this holds.
void TestPlainPainting::noPictureIsCopied()
{
    QImage image(40, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    QVERIFY(!stylepicture::copiesExactly(painter));
}

void TestPlainPainting::widgetsKeepQtsStyle()
{
    QWidget window;
    auto *field = new PlainTextField(&window);
    QStyle *const before = field->style();
    CachedLookStyle::applyTo({field}, &window);
    QCOMPARE(field->style(), before);
    QVERIFY(!qobject_cast<CachedLookStyle *>(field->style()));
}

void TestPlainPainting::fieldLeavesItsPlaceToTheParent()
{
    QWidget window;
    window.setAutoFillBackground(true); // a flat parent, where the fast field paints its whole place
    window.resize(200, 60);
    auto *field = new PlainTextField(&window);
    field->setGeometry(10, 10, 120, 24);
    field->setText(QStringLiteral("+12.345"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!field->testAttribute(Qt::WA_OpaquePaintEvent));
}

QTEST_MAIN(TestPlainPainting)
#include "tst_plainpainting.moc"
