/*
 * Checks that a line edit drawn through CachedPanelStyle looks the same as one the application's
 * own style draws afresh, after each kind of change the data rows name. Each row grabs the field
 * once so that a panel of its first state is cached, makes its change, and grabs again through the
 * cached style. It then swaps the application's style back onto the field for a reference grab and
 * compares the two images channel by channel, allowing one step. A scope guard puts back the
 * application palette, since one row replaces it.
 */
#include "platform/CachedPanelStyle.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

namespace {
// The most any colour channel of a pixel differs, less the one step that
// blending a cached, partly transparent corner may round off differently.
int differenceBeyondRounding(const QImage &a, const QImage &b)
{
    // Expects a and b to be the same size; the caller compares sizes before calling.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    // A largest difference of 1 counts as 0 and one of 3 as 2; the max with 0 keeps identical
    // images at 0 rather than -1.
    return std::max(largest - 1, 0);
}
} // namespace

// A field drawn from a cached panel looks as the style draws it afresh, after
// whatever changed since the panel was first drawn.
class TestCachedPanel : public QObject {
    Q_OBJECT
private slots:
    void followsTheFieldsState_data();
    void followsTheFieldsState();
};

void TestCachedPanel::followsTheFieldsState_data()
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

void TestCachedPanel::followsTheFieldsState()
{
    QFETCH(QString, change);
    // Runs however the row ends, so a dark palette set by the "application's palette" row cannot
    // reach later rows.
    const auto restorePalette = qScopeGuard([palette = QApplication::palette()] { QApplication::setPalette(palette); });
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(QStringLiteral("12.345"), &window);
    // The second field takes the focus first, so the field under test starts unfocused and the
    // "focus" row has a real change to make.
    auto *other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    layout->addStretch();
    CachedPanelStyle::applyTo({field}, &window);
    // Without this check a field left on the application's style would give two identical grabs
    // and pass without testing the cache.
    QVERIFY(qobject_cast<CachedPanelStyle *>(field->style()));
    window.resize(200, 120);
    other->setFocus();
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(other->hasFocus());
    field->grab(); // the panel of the first state is cached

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
        // With the layout off, the field keeps the size given here instead of being laid out again
        // before the grab.
        layout->setEnabled(false);
        field->resize(field->width() + 7, field->height() + 5);
    } else if (change == "field's palette") {
        field->setPalette(dark);
    } else if (change == "application's palette") {
        QApplication::setPalette(dark);
        // The new application palette reaches widgets later, so the test waits until the field's
        // own Base colour has changed.
        QTRY_COMPARE(field->palette().color(QPalette::Base), dark.color(QPalette::Base));
    }
    const QImage cached = field->grab().toImage();
    // The application's style draws the field with nothing cached, so this grab is the reference
    // the cached one must match.
    field->setStyle(QApplication::style());
    const QImage afresh = field->grab().toImage();
    QCOMPARE(cached.size(), afresh.size());
    QCOMPARE(differenceBeyondRounding(cached, afresh), 0);
}

QTEST_MAIN(TestCachedPanel)
#include "tst_cachedpanel.moc"
