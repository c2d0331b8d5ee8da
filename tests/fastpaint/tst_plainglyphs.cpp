// Texts drawn from the glyph table must land exactly where, and look exactly
// as, the text engine's drawing of them does.

#include "fastpaint/CachedLookStyle.h"
#include "fastpaint/PlainGlyphs.h"
#include "fastpaint/PlainTextField.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QTest>

namespace {
// Every font here asks for no shaping, since the "a font that shapes" row shows the table refuses
// fonts that shape.
QFont unshaped(qreal pointSize, bool bold)
{
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Every drawing gets the same size, background and pen, so two drawings compare pixel for pixel,
// and the pen differs from the background so that drawn text shows.
QImage drawn(QImage::Format format, const std::function<void(QPainter &)> &draw)
{
    QImage image(160, 40, format);
    image.fill(QColor(0xf0, 0xf0, 0xe0));
    QPainter painter(&image);
    painter.setPen(QColor(0x10, 0x20, 0x80));
    draw(painter);
    painter.end();
    return image;
}
} // namespace

class TestPlainGlyphs : public QObject {
    Q_OBJECT
private slots:
    void drawsAsTheTextEngine_data();
    void drawsAsTheTextEngine();
    void placedAsDrawTextPlacesIt_data();
    void placedAsDrawTextPlacesIt();
    void leavesOtherTextsToTheEngine_data();
    void leavesOtherTextsToTheEngine();
    void fieldLooksAsThePlainField_data();
    void fieldLooksAsThePlainField();
};

void TestPlainGlyphs::drawsAsTheTextEngine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("pointSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QPointF>("at");
    // The texts mix digits, signs, capitals, lowercase letters, brackets, runs of spaces and a
    // leading space.
    const QStringList texts = {QStringLiteral("+12.345"), QStringLiteral("-0.00012E-3"), QStringLiteral("ERR"),
                               QStringLiteral("WAVWAVij!~"), QStringLiteral("mV"), QStringLiteral("{[(|)]}#%&@"),
                               QStringLiteral("Af"), QStringLiteral("7j"), QStringLiteral("/Y"), QStringLiteral("T"),
                               QStringLiteral("1 mV"), QStringLiteral("H 400"), QStringLiteral("a  b c"),
                               QStringLiteral(" 12")};
    for (const QString &text : texts) {
        // Each text is drawn at a whole, a half and a quarter pixel position at 9 points, and at
        // 15 points bold.
        QTest::addRow("%s", qPrintable(text)) << text << 9.0 << false << QPointF(3, 4);
        QTest::addRow("%s, half pixels", qPrintable(text)) << text << 9.0 << false << QPointF(3.5, 4.5);
        QTest::addRow("%s, quarter pixels", qPrintable(text)) << text << 9.0 << false << QPointF(10.25, 7.75);
        QTest::addRow("%s, large bold", qPrintable(text)) << text << 15.0 << true << QPointF(2.5, 1);
    }
}

void TestPlainGlyphs::drawsAsTheTextEngine()
{
    QFETCH(QString, text);
    QFETCH(qreal, pointSize);
    QFETCH(bool, bold);
    QFETCH(QPointF, at);
    const QFont font = unshaped(pointSize, bold);
    const PlainGlyphs glyphs(font);
    // layout gives a result that tests false when the table does not take a text; every one of
    // these texts must be taken.
    const auto run = glyphs.layout(text);
    QVERIFY(run);
    QStaticText engine(text);
    engine.setTextFormat(Qt::PlainText);
    // QStaticText, prepared with an identity transform and the same font, is the engine's own
    // layout to compare with.
    engine.prepare(QTransform(), font);
    // The run must measure exactly what the engine measures, or the alignment tests would place it
    // differently.
    QCOMPARE(run->size, engine.size());
    // One opaque format and one with premultiplied alpha, since text may be blended differently
    // onto each.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage byTable = drawn(format, [&](QPainter &painter) {
            painter.setFont(font);
            glyphs.draw(painter, at, *run);
        });
        const QImage byEngine = drawn(format, [&](QPainter &painter) {
            painter.setFont(font);
            painter.drawStaticText(at, engine);
        });
        // The engine's drawing must differ from a blank image, so that an empty drawing on both
        // sides cannot pass.
        QVERIFY(byEngine != drawn(format, [](QPainter &) {}));
        QVERIFY2(byTable == byEngine, qPrintable(QStringLiteral("format %1").arg(int(format))));
    }
}

void TestPlainGlyphs::placedAsDrawTextPlacesIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("pointSize");
    QTest::addColumn<bool>("bold");
    for (const QString &text : {QStringLiteral("H 1"), QStringLiteral("V 100"), QStringLiteral("+00.089"),
                                QStringLiteral("W"), QStringLiteral("Af")}) {
        for (const qreal pointSize : {7.5, 8.25, 10.0}) {
            QTest::addRow("%s, %g pt", qPrintable(text), pointSize) << text << pointSize << false;
            QTest::addRow("%s, %g pt bold", qPrintable(text), pointSize) << text << pointSize << true;
        }
    }
}

// In rooms of odd and even sizes, by every alignment: the line centred half a
// pixel off, and a last glyph's ink past its advance, land as drawText's do.
void TestPlainGlyphs::placedAsDrawTextPlacesIt()
{
    QFETCH(QString, text);
    QFETCH(qreal, pointSize);
    QFETCH(bool, bold);
    // A named font at fractional sizes such as 7.5 and 8.25 points gives line heights that may
    // fall between whole pixels.
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    const PlainGlyphs glyphs(font);
    const auto run = glyphs.layout(text);
    QVERIFY(run);
    int compared = 0;
    for (const int width : {40, 61}) {
        for (int height = 10; height <= 30; ++height) {
            for (const Qt::Alignment alignment :
                 {Qt::AlignLeft | Qt::AlignVCenter, Qt::Alignment(Qt::AlignCenter), Qt::AlignRight | Qt::AlignVCenter,
                  Qt::AlignHCenter | Qt::AlignBottom, Qt::AlignLeft | Qt::AlignTop}) {
                const QRect room(2, 2, width, height);
                // drawnTextTopLeft gives the top-left corner at which the run is drawn so as to
                // match drawText in that room with that alignment.
                const QPointF at = glyphs.drawnTextTopLeft(room, *run, alignment);
                if (!QRectF(room).contains(QRectF(at, run->size)))
                    continue; // drawText clips such a line
                const auto format = QImage::Format_ARGB32_Premultiplied;
                // No font is set on the painter here, so the table's drawing relies only on its
                // own glyphs.
                const QImage byTable = drawn(format, [&](QPainter &painter) { glyphs.draw(painter, at, *run); });
                const QImage byEngine = drawn(format, [&](QPainter &painter) {
                    painter.setFont(font);
                    painter.drawText(room, int(alignment), text);
                });
                QVERIFY2(byTable == byEngine, qPrintable(QStringLiteral("%1 x %2, alignment %3")
                                                             .arg(width)
                                                             .arg(height)
                                                             .arg(int(alignment), 0, 16)));
                ++compared;
            }
        }
    }
    // Two widths, 21 heights and 5 alignments allow up to 210 rooms; requiring more than 50 keeps
    // the skip above from leaving almost nothing checked.
    QVERIFY(compared > 50);
}

void TestPlainGlyphs::leavesOtherTextsToTheEngine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shaped");
    // Each row is a text or font the table must refuse and leave to the engine: a trailing space,
    // a lone space, a tab, characters beyond ASCII, no text, too many characters, or a font
    // allowed to shape.
    QTest::newRow("a space at the end") << "1 mV " << false;
    QTest::newRow("only a space") << " " << false;
    QTest::newRow("a tab") << "1\tmV" << false;
    QTest::newRow("Latin-1") << QStringLiteral("25 \u00b0C") << false;
    QTest::newRow("Japanese") << QStringLiteral("\u6e2c\u5b9a") << false;
    QTest::newRow("empty") << "" << false;
    // 33 characters, one past the 32 the table takes.
    QTest::newRow("past 32 characters") << QString(33, u'9') << false;
    QTest::newRow("a font that shapes") << "+12.345" << true;
}

void TestPlainGlyphs::leavesOtherTextsToTheEngine()
{
    QFETCH(QString, text);
    QFETCH(bool, shaped);
    QFont font = unshaped(9, false);
    if (shaped)
        font.setStyleStrategy(QFont::PreferDefault);
    QVERIFY(!PlainGlyphs(font).layout(text));
}

void TestPlainGlyphs::fieldLooksAsThePlainField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("frame");
    QTest::addColumn<qreal>("pointSize");
    QTest::addColumn<bool>("flatParent");
    const QList<QPair<const char *, int>> alignments = {{"left", Qt::AlignLeft | Qt::AlignVCenter},
                                                        {"right", Qt::AlignRight | Qt::AlignVCenter},
                                                        {"centre", Qt::AlignHCenter | Qt::AlignVCenter}};
    for (const QString &text : {QStringLiteral("+12.345"), QStringLiteral("12345"), QStringLiteral("mV"),
                                QStringLiteral("-0.000001E+99"), QStringLiteral("1 mV")}) {
        for (const auto &[name, alignment] : alignments) {
            // Each text at three alignments in a 121 by 18 field, in a 64 by 23 field of odd
            // height, and on a grey parent; then with no frame, and at 14 points.
            QTest::addRow("%s, %s", qPrintable(text), name) << text << alignment << QSize(121, 18) << true << 9.0 << false;
            QTest::addRow("%s, %s, odd height", qPrintable(text), name)
                << text << alignment << QSize(64, 23) << true << 9.0 << false;
            QTest::addRow("%s, %s, on a grey parent", qPrintable(text), name)
                << text << alignment << QSize(121, 18) << true << 9.0 << true;
        }
        QTest::addRow("%s, no frame", qPrintable(text)) << text << int(Qt::AlignLeft | Qt::AlignVCenter) << QSize(90, 20)
                                                        << false << 9.0 << false;
        QTest::addRow("%s, large", qPrintable(text)) << text << int(Qt::AlignRight | Qt::AlignVCenter) << QSize(200, 30)
                                                     << true << 14.0 << false;
    }
    // +12345.6789 does not fit 40 pixels, so the cut-off text must also come out as the plain
    // field draws it.
    QTest::newRow("too wide for the field") << "+12345.6789" << int(Qt::AlignRight | Qt::AlignVCenter) << QSize(40, 18)
                                            << true << 9.0 << false;
    QTest::newRow("too wide, on a grey parent") << "+12345.6789" << int(Qt::AlignRight | Qt::AlignVCenter)
                                                << QSize(40, 18) << true << 9.0 << true;
}

// The field draws a short text itself only where it lands exactly as the plain field's own drawing.
void TestPlainGlyphs::fieldLooksAsThePlainField()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(QSize, size);
    QFETCH(bool, frame);
    QFETCH(qreal, pointSize);
    QFETCH(bool, flatParent);
    QWidget window;
    window.resize(600, 100);
    if (flatParent) {
        // Under a field that paints its whole place: the parent's colour, as the parent paints it.
        window.setAutoFillBackground(true);
        QPalette grey = window.palette();
        grey.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
        window.setPalette(grey);
    }
    PlainTextField field(&window);
    QLineEdit plain(&window);
    // Both the PlainTextField and a plain QLineEdit get the cached style, so they differ only in
    // how the field draws its text.
    CachedLookStyle::applyTo({&field, &plain}, &window);
    QVERIFY(qobject_cast<CachedLookStyle *>(field.style()));
    for (QLineEdit *each : {static_cast<QLineEdit *>(&field), &plain}) {
        each->setFont(unshaped(pointSize, false));
        each->setAlignment(Qt::Alignment(alignment));
        each->setFrame(frame);
        each->resize(size);
        each->setText(text);
        each->setFocusPolicy(Qt::NoFocus); // neither shows a cursor
    }
    // Moved below, the plain field does not overlap the first, since no size here is taller than
    // 30.
    plain.move(0, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Only over the filled grey parent does the field declare that it paints its whole place.
    QCOMPARE(field.testAttribute(Qt::WA_OpaquePaintEvent), flatParent);
    const auto looks = [&](QWidget &each) {
        // An opaque field paints the parent's colour itself, so the window is grabbed over each
        // widget's place to compare it with what the parent paints under the plain field;
        // otherwise each widget is grabbed alone.
        return flatParent ? window.grab(each.geometry()).toImage() : each.grab().toImage();
    };
    QCOMPARE(looks(field), looks(plain));
    // Drawn at twice the size, as on a screen scaled by 2.
    const auto twice = [&](QWidget &each) {
        // At pixel ratio 2 the pixmap is twice the widget's size, 242 by 36 for a 121 by 18 field,
        // filled white so that both fields start from the same ground.
        QPixmap scaled(each.size() * 2);
        scaled.setDevicePixelRatio(2);
        scaled.fill(Qt::white);
        each.render(&scaled);
        return scaled.toImage();
    };
    QCOMPARE(twice(field), twice(plain));
    // A new font is drawn in, not the first one's glyphs.
    for (QLineEdit *each : {static_cast<QLineEdit *>(&field), &plain})
        each->setFont(unshaped(pointSize + 2, true));
    QCOMPARE(looks(field), looks(plain));
}

QTEST_MAIN(TestPlainGlyphs)
#include "tst_plainglyphs.moc"
