/*
 * Checks that widgets given a CachedLookStyle look the same as when the application's style draws
 * them afresh, after changes in state, size, palette or scale since a look was first drawn and
 * kept. Each widget test draws the widget once or more, so that the style keeps its pictures, then
 * makes one change and grabs the widget. It then gives the widget the application's style and
 * grabs it again. The two images may differ by at most one step in any channel. A separate test
 * draws two small pictures with stylepicture::draw onto a red image, to check that only a picture
 * with some transparency left is blended.
 */
#include "fastpaint/CachedLookStyle.h"
#include "fastpaint/StylePicture.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

namespace {
// The most any colour channel of a pixel differs, less the one step that
// blending a cached, partly transparent corner may round off differently.
int differenceBeyondRounding(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    // Both images must be the same size, and callers compare sizes first; subtracting one lets
    // each channel be off by a single step, so red 200 against 201 gives 0 and against 202 gives
    // 1.
    return std::max(largest - 1, 0);
}
} // namespace

// A field or bar drawn from a cached look looks as the style draws it afresh,
// after whatever changed since the look was first drawn.
class TestCachedLook : public QObject {
    Q_OBJECT
private slots:
    void followsTheFieldsState_data();
    void followsTheFieldsState();
    void followsTheBarsState_data();
    void followsTheBarsState();
    void pictureKeepsOnlyTheTransparencyLeft();
    void scaledLooksAsDrawn_data();
    void scaledLooksAsDrawn();
};

void TestCachedLook::followsTheFieldsState_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("none") << "none";
    QTest::newRow("focus") << "focus";
    QTest::newRow("disabled") << "disabled";
    QTest::newRow("read-only") << "read-only";
    QTest::newRow("resized") << "resized";
    QTest::newRow("field's palette") << "field's palette";
    QTest::newRow("application's palette") << "application's palette";
}

void TestCachedLook::followsTheFieldsState()
{
    QFETCH(QString, change);
    // The application's palette is put back when the test ends, because the "application's
    // palette" row changes it for every later row and test.
    const auto restorePalette = qScopeGuard([palette = QApplication::palette()] { QApplication::setPalette(palette); });
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(QStringLiteral("12.345"), &window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    layout->addStretch();
    // Only the first field gets the cached style; the second is there to take focus, so the styled
    // field starts without focus and the "focus" row can give it focus.
    CachedLookStyle::applyTo({field}, &window);
    QVERIFY(qobject_cast<CachedLookStyle *>(field->style()));
    window.resize(200, 120);
    other->setFocus();
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(other->hasFocus());
    field->grab(); // the panel of the first state is cached

    // The dark palette changes the colours a field is painted with, so a picture kept under the
    // first palette would show.
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(200, 120, 20));
    if (change == "focus") {
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
    } else if (change == "disabled") {
        field->setEnabled(false);
    } else if (change == "read-only") {
        field->setReadOnly(true);
    } else if (change == "resized") {
        // The layout is turned off so that it does not set the old size back; growing 7 by 5
        // pixels gives a size the kept picture was not drawn at.
        layout->setEnabled(false);
        field->resize(field->width() + 7, field->height() + 5);
    } else if (change == "field's palette") {
        field->setPalette(dark);
    } else if (change == "application's palette") {
        QApplication::setPalette(dark);
        // A new application palette reaches the field through an event, so the test waits until
        // the field's Base colour is the dark one.
        QTRY_COMPARE(field->palette().color(QPalette::Base), dark.color(QPalette::Base));
    }
    const QImage cached = field->grab().toImage();
    // With the application's style the field is drawn without the cache, and this second grab is
    // the reference.
    field->setStyle(QApplication::style());
    const QImage afresh = field->grab().toImage();
    QCOMPARE(cached.size(), afresh.size());
    QCOMPARE(differenceBeyondRounding(cached, afresh), 0);
}

void TestCachedLook::followsTheBarsState_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("none") << "none";
    QTest::newRow("full") << "full";
    QTest::newRow("on its way") << "on its way";
    QTest::newRow("empty again after a command") << "empty again";
    QTest::newRow("text shown, full") << "text";
    QTest::newRow("text in another font") << "font";
    QTest::newRow("disabled") << "disabled";
    QTest::newRow("resized") << "resized";
    QTest::newRow("other range") << "range";
    QTest::newRow("busy") << "busy";
    QTest::newRow("bar's palette") << "bar's palette";
}

void TestCachedLook::followsTheBarsState()
{
    QFETCH(QString, change);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new QProgressBar(&window);
    bar->setRange(0, 405);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    layout->addStretch();
    CachedLookStyle::applyTo({bar}, &window);
    QVERIFY(qobject_cast<CachedLookStyle *>(bar->style()));
    window.resize(300, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The empty and the full bar are each drawn once, so both looks are kept before the change;
    // then the value goes back to 0.
    bar->setValue(0);
    bar->grab(); // the empty bar is cached
    bar->setValue(405);
    bar->grab(); // and the full one
    bar->setValue(0);

    if (change == "full") {
        bar->setValue(405);
    } else if (change == "on its way") {
        bar->setValue(170);
    } else if (change == "empty again") {
        // A value in between is drawn first, so the bar must draw empty again after showing
        // another state.
        bar->setValue(200);
        bar->grab();
        bar->setValue(0);
    } else if (change == "text" || change == "font") {
        // With text shown, the full bar is drawn once so that a look with text is kept; the "font"
        // row then enlarges and bolds the font, and the next drawing must follow it.
        bar->setTextVisible(true);
        bar->setValue(405);
        bar->grab();
        if (change == "font") {
            QFont font = bar->font();
            font.setPointSize(font.pointSize() + 4);
            font.setBold(true);
            bar->setFont(font);
        }
    } else if (change == "disabled") {
        bar->setEnabled(false);
    } else if (change == "resized") {
        layout->setEnabled(false);
        // The bar becomes 37 pixels narrower and 3 pixels taller, a size its kept looks were not
        // drawn at.
        bar->resize(bar->width() - 37, bar->height() + 3);
    } else if (change == "range") {
        bar->setRange(0, 100);
        // At 100 of 100 the bar is full, as it was at 405 of 405, but under a range other than the
        // one the full look was kept for.
        bar->setValue(100);
    } else if (change == "busy") {
        // A range of 0 to 0 makes QProgressBar show a busy indicator.
        bar->setRange(0, 0);
    } else if (change == "bar's palette") {
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Highlight, QColor(200, 120, 20));
        palette.setColor(QPalette::Window, QColor(45, 45, 48));
        palette.setColor(QPalette::Base, QColor(30, 30, 30));
        bar->setPalette(palette);
        bar->setValue(405);
    }
    const QImage cached = bar->grab().toImage();
    bar->setStyle(QApplication::style());
    const QImage afresh = bar->grab().toImage();
    QCOMPARE(cached.size(), afresh.size());
    QCOMPARE(differenceBeyondRounding(cached, afresh), 0);
}

// A picture its drawing covered is copied without blending; one with a part
// left transparent shows what lies under that part.
void TestCachedLook::pictureKeepsOnlyTheTransparencyLeft()
{
    // The target is opaque and red, so any pixel that a picture leaves transparent shows red.
    QImage target(10, 4, QImage::Format_RGB32);
    target.fill(Qt::red);
    QPainter painter(&target);
    const QPixmap covered =
        stylepicture::draw(painter, QSize(4, 4), [](QPainter &drawing) { drawing.fillRect(0, 0, 4, 4, Qt::blue); });
    const QPixmap holed =
        stylepicture::draw(painter, QSize(4, 4), [](QPainter &drawing) { drawing.fillRect(0, 0, 4, 3, Qt::blue); });
    // stylepicture::draw is expected to return a picture without alpha when the drawing covered
    // all of it, and with alpha when some part stayed transparent.
    QVERIFY(!covered.hasAlphaChannel());
    QVERIFY(holed.hasAlphaChannel());
    painter.drawPixmap(0, 0, covered);
    painter.drawPixmap(5, 0, holed);
    painter.end();
    // Pixel (3,3) is the last pixel of covered; (8,2) lies in holed's third row at x 5 + 3; (8,3)
    // lies in holed's unfilled last row, where the red beneath shows.
    QCOMPARE(target.pixel(3, 3), qRgb(0, 0, 255));
    QCOMPARE(target.pixel(8, 2), qRgb(0, 0, 255));
    QCOMPARE(target.pixel(8, 3), qRgb(255, 0, 0));
}

void TestCachedLook::scaledLooksAsDrawn_data()
{
    QTest::addColumn<qreal>("scale");
    // Two scales that fall between whole pixels, 1.25 and 1.5, and one whole scale, 2.
    for (const qreal scale : {1.25, 1.5, 2.0})
        QTest::addRow("%g", scale) << scale;
}

// Drawn at another scale than the screen's, or one between whole pixels, a
// field and a bar placed at odd pixels look as the style draws them afresh.
void TestCachedLook::scaledLooksAsDrawn()
{
    QFETCH(qreal, scale);
    QWidget window;
    window.resize(301, 97);
    auto *field = new QLineEdit(QStringLiteral("12.345"), &window);
    // Odd positions and sizes put edges between device pixels at the fractional scales; at 1.25, x
    // 7 becomes 8.75.
    field->setGeometry(7, 5, 121, 19);
    field->setFocusPolicy(Qt::NoFocus); // no cursor blinking between the drawings
    auto *bar = new QProgressBar(&window);
    bar->setRange(0, 405);
    bar->setTextVisible(false);
    bar->setGeometry(3, 31, 203, 17);
    bar->setValue(405);
    CachedLookStyle::applyTo({field, bar}, &window);
    QVERIFY(qobject_cast<CachedLookStyle *>(field->style()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto drawn = [&] {
        // QSize rounds 301 by 97 at 1.5, which is 451.5 by 145.5, to 452 by 146; the pixel ratio
        // makes the window render in its own coordinates.
        QPixmap pixmap(window.size() * scale);
        pixmap.setDevicePixelRatio(scale);
        window.render(&pixmap);
        return pixmap.toImage();
    };
    drawn(); // whatever may be kept is kept
    // This second render draws from whatever the first one kept.
    const QImage cached = drawn();
    // Both widgets go back to the application's style for the reference drawing.
    for (QWidget *each : {static_cast<QWidget *>(field), static_cast<QWidget *>(bar)})
        each->setStyle(QApplication::style());
    QCOMPARE(differenceBeyondRounding(cached, drawn()), 0);
}

QTEST_MAIN(TestCachedLook)
#include "tst_cachedlook.moc"
