// What the sheet draws, read back from its pixels: where texts go, what clips
// them, the grid, the highlighted selection and the current cell's frame.

#include "sheet/SheetGrid.h"
#include "fastpaint/SheetHeader.h"

#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

namespace {
const QColor Grid(0xC0, 0xC0, 0xC0);

struct Sheet {
    Sheet()
    {
        grid.resize(500, 300);
        grid.show();
    }

    void put(int row, int col, const QString &text)
    {
        grid.cells().setRow(row);
        grid.cells().setCol(col);
        grid.cells().setText(text);
    }

    QImage drawn() { return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The view as the window shows it now, not painted again as drawn() paints it.
    QImage onScreen()
    {
        const QWidget *view = grid.viewport();
        const QPoint at = view->mapTo(&grid, QPoint(0, 0));
        return grid.screen()
            ->grabWindow(grid.winId(), at.x(), at.y(), view->width(), view->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Repaints these cells alone, as a reading's frame does: cells are copied from pictures only in small repaints.
    void repaintCells(int top, int left, int bottom, int right)
    {
        grid.viewport()->repaint(inside(top, left).united(inside(bottom, right)));
    }

    // The cell's inside, its grid lines not included.
    QRect inside(int row, int col) const
    {
        return grid.visualRect(grid.model()->index(row - 1, col - 1));
    }

    SheetGrid grid;
};

// Pixels in the area that differ from the colour.
int inked(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) != colour;
    return count;
}

QRect leftPart(const QRect &cell, double share)
{
    return QRect(cell.left() + 1, cell.top() + 1, int(cell.width() * share), cell.height() - 2);
}

QRect rightPart(const QRect &cell, double share)
{
    const int width = int(cell.width() * share);
    return QRect(cell.right() - width, cell.top() + 1, width, cell.height() - 2);
}
} // namespace

class TestSheetPainting : public QObject {
    Q_OBJECT
private slots:
    void textPlacedByKind_data();
    void textPlacedByKind();
    void longTextStaysInItsCell();
    void textsSitOnOneLine_data();
    void textsSitOnOneLine();
    void selectionAndCurrentCell();
    void currentFrameWholeWhenScaled_data();
    void currentFrameWholeWhenScaled();
    void gridEndsAtTheLastColumn();
    void followsTheFontAndPalette();
    void labelsFollowTheirText();
    void copiedCellsLookDrawn_data();
    void copiedCellsLookDrawn();
    void partlyRepaintedCellIsNotCopied();
    void pageOfTextsLooksDrawnCellByCell();
    void copiedScrollBarsLookDrawn_data();
    void copiedScrollBarsLookDrawn();
    void copiedLabelsLookDrawn_data();
    void copiedLabelsLookDrawn();
};

void TestSheetPainting::textPlacedByKind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("right");
    QTest::newRow("reading") << "+12.345" << true;
    QTest::newRow("reading with a comma") << "-1,5" << true;
    QTest::newRow("exponent") << "1e3" << true;
    QTest::newRow("word") << "abc" << false;
    QTest::newRow("error mark") << "ERR" << false;
    QTest::newRow("digits then a letter") << "12a" << false;
}

void TestSheetPainting::textPlacedByKind()
{
    QFETCH(QString, text);
    QFETCH(bool, right);
    Sheet sheet;
    sheet.put(2, 2, text);
    sheet.grid.cells().select(5, 5, 5, 5);
    const QImage image = sheet.drawn();
    const QColor base = sheet.grid.palette().color(QPalette::Base);
    const QRect cell = sheet.inside(2, 2);
    const QRect near = right ? rightPart(cell, 0.4) : leftPart(cell, 0.4);
    const QRect far = right ? leftPart(cell, 0.25) : rightPart(cell, 0.25);
    QVERIFY(inked(image, near, base) > 0);
    QCOMPARE(inked(image, far, base), 0);
    QCOMPARE(image.pixelColor(cell.right() + 1, cell.center().y()), Grid);
    QCOMPARE(image.pixelColor(cell.center().x(), cell.bottom() + 1), Grid);
}

void TestSheetPainting::longTextStaysInItsCell()
{
    Sheet sheet;
    sheet.put(1, 1, QString(3000, u'W'));
    sheet.put(2, 2, QStringLiteral("+") + QString(3000, u'9'));
    sheet.grid.cells().select(5, 5, 5, 5);
    const QImage image = sheet.drawn();
    const QColor base = sheet.grid.palette().color(QPalette::Base);
    QVERIFY(inked(image, sheet.inside(1, 1), base) > 0);
    QVERIFY(inked(image, sheet.inside(2, 2), base) > 0);
    QCOMPARE(inked(image, sheet.inside(1, 2), base), 0);
    QCOMPARE(inked(image, sheet.inside(2, 1), base), 0);
    QCOMPARE(inked(image, sheet.inside(2, 3), base), 0);
    const QRect between = sheet.inside(1, 1);
    QCOMPARE(inked(image, QRect(between.right() + 1, between.top(), 1, between.height()), Grid), 0);
}

void TestSheetPainting::textsSitOnOneLine_data()
{
    QTest::addColumn<int>("rowHeightTwips");
    for (const int twips : {180, 195, 225, 240, 255, 270, 300})
        QTest::addRow("rows of %d twips", twips) << twips;
}

// A text drawn from the glyph table, one laid out by the text engine, and
// one too long for either sit on the same line across a row.
void TestSheetPainting::textsSitOnOneLine()
{
    QFETCH(int, rowHeightTwips);
    Sheet sheet;
    sheet.grid.setRowHeight(2, rowHeightTwips);
    sheet.put(2, 1, QStringLiteral("Hab"));
    sheet.put(2, 2, QStringLiteral("Hab\u00e9"));
    sheet.put(2, 3, QStringLiteral("Hab") + QString(60, u'.'));
    sheet.grid.cells().select(5, 5, 5, 5);
    const QImage image = sheet.drawn();
    const QColor base = sheet.grid.palette().color(QPalette::Base);
    // The rows the text's first glyph inks: its leftmost 4 pixels.
    const auto inkedRows = [&](int col) {
        const QRect cell = sheet.inside(2, col);
        QList<int> rows;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            if (inked(image, QRect(cell.left(), y, 4, 1), base) > 0)
                rows << y - cell.top();
        return rows;
    };
    const QList<int> plain = inkedRows(1);
    QVERIFY(!plain.isEmpty());
    QCOMPARE(inkedRows(2), plain);
    QCOMPARE(inkedRows(3), plain);
}

void TestSheetPainting::selectionAndCurrentCell()
{
    Sheet sheet;
    sheet.put(3, 3, QStringLiteral("+1.000"));
    sheet.grid.cells().select(2, 2, 3, 3);
    const QImage image = sheet.drawn();
    const QPalette &pal = sheet.grid.palette();
    // The rest of the selection is highlighted, its texts in the highlighted text colour.
    QCOMPARE(inked(image, sheet.inside(2, 3), pal.color(QPalette::Highlight)), 0);
    QCOMPARE(inked(image, sheet.inside(3, 2), pal.color(QPalette::Highlight)), 0);
    const QRect reading = sheet.inside(3, 3);
    QVERIFY(inked(image, reading, pal.color(QPalette::Highlight)) > 0);
    QCOMPARE(inked(image, leftPart(reading, 0.25), pal.color(QPalette::Highlight)), 0);
    // The current cell is not highlighted; a dotted frame in the text colour marks it.
    const QRect current = sheet.inside(2, 2);
    QCOMPARE(inked(image, current.adjusted(1, 1, -1, -1), pal.color(QPalette::Base)), 0);
    const int framePixels = current.width() - inked(image, QRect(current.topLeft(), QSize(current.width(), 1)),
                                                    pal.color(QPalette::Text));
    QVERIFY(framePixels > current.width() / 4 && framePixels < current.width());
    QCOMPARE(inked(image, sheet.inside(4, 4), pal.color(QPalette::Base)), 0);
}

void TestSheetPainting::currentFrameWholeWhenScaled_data()
{
    QTest::addColumn<qreal>("scale");
    for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0})
        QTest::addRow("%g", scale) << scale;
}

// On a scaled screen the current cell's frame shows on all four sides, also
// when the cell alone is repainted, as when the cursor moves onto it.
void TestSheetPainting::currentFrameWholeWhenScaled()
{
    QFETCH(qreal, scale);
    Sheet sheet;
    sheet.grid.cells().setRow(3);
    sheet.grid.cells().setCol(3);
    // In the whole sheet, so that the cell lies where its labels put it, as on the window.
    const QRect cell = sheet.inside(3, 3).translated(sheet.grid.viewport()->mapTo(&sheet.grid, QPoint(0, 0)));
    QPixmap pixmap(sheet.grid.size() * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::white);
    sheet.grid.render(&pixmap, cell.topLeft(), QRegion(cell));
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const QColor text = sheet.grid.palette().color(QPalette::Text);
    // Bands three device pixels deep along the cell's edges, wherever they round to.
    const int left = qRound(cell.left() * scale), top = qRound(cell.top() * scale);
    const int right = qRound((cell.right() + 1) * scale) - 1, bottom = qRound((cell.bottom() + 1) * scale) - 1;
    const auto inkOn = [&](const QRect &band) { return band.width() * band.height() - inked(image, band, text); };
    const int across = right - left - 5, down = bottom - top - 5;
    const QRect sides[] = {QRect(left + 3, top - 1, across, 3), QRect(left + 3, bottom - 1, across, 3),
                           QRect(left - 1, top + 3, 3, down), QRect(right - 1, top + 3, 3, down)};
    for (const QRect &side : sides)
        QVERIFY2(inkOn(side) >= std::max(side.width(), side.height()) / 4,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(side.x()).arg(side.y()).arg(side.width()).arg(side.height())));
}

void TestSheetPainting::gridEndsAtTheLastColumn()
{
    Sheet sheet;
    for (int col = 1; col <= sheet::LastDataCol; ++col)
        sheet.grid.setColWidth(col, 60); // four pixels: the last column ends inside the view
    sheet.grid.setColWidth(sheet::GuardCol, 1);
    sheet.grid.setRowHeight(sheet::GuardRow, 1);
    QCoreApplication::processEvents(); // the scroll bars take the new widths
    sheet.grid.horizontalScrollBar()->setValue(sheet.grid.horizontalScrollBar()->maximum());
    sheet.grid.verticalScrollBar()->setValue(sheet.grid.verticalScrollBar()->maximum());
    const QImage image = sheet.drawn();
    const QRect last = sheet.inside(400, 100);
    QVERIFY(sheet.grid.viewport()->rect().contains(last));
    QCOMPARE(image.pixelColor(last.right() + 1, last.center().y()), Grid);
    // One pixel more for the guard column's grid line, then nothing but the dark grey.
    const QRect beyond(last.right() + 3, 0, sheet.grid.viewport()->width() - last.right() - 3,
                       sheet.grid.viewport()->height());
    QVERIFY(!beyond.isEmpty());
    QCOMPARE(inked(image, beyond, QColor(0x80, 0x80, 0x80)), 0);
}

void TestSheetPainting::followsTheFontAndPalette()
{
    Sheet sheet;
    sheet.put(1, 1, QStringLiteral("+1.0"));
    sheet.grid.cells().select(5, 5, 5, 5);
    const QRect cell = sheet.inside(1, 1);
    const auto inkWidth = [&] {
        const QImage image = sheet.drawn();
        const QColor base = sheet.grid.palette().color(QPalette::Base);
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (inked(image, QRect(x, cell.top(), 1, cell.height()), base) > 0)
                return cell.right() - x;
        return 0;
    };
    const int before = inkWidth();
    QFont narrow = sheet.grid.font();
    narrow.setPointSizeF(narrow.pointSizeF() / 2);
    sheet.grid.setFont(narrow);
    sheet.grid.verticalHeader()->resizeSection(0, cell.height() + 1); // the row keeps its height
    const int after = inkWidth();
    QVERIFY2(after > 0 && after < before, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));

    QPalette dark = sheet.grid.palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    sheet.grid.setPalette(dark);
    const QImage image = sheet.drawn();
    QCOMPARE(inked(image, sheet.inside(2, 2), QColor(0x20, 0x20, 0x20)), 0);
    QVERIFY(inked(image, cell, QColor(0x20, 0x20, 0x20)) > 0);
}

// The labels are drawn once and copied: a new text must show.
void TestSheetPainting::labelsFollowTheirText()
{
    Sheet sheet;
    QHeaderView &rows = *sheet.grid.verticalHeader();
    const QRect first(0, rows.sectionViewportPosition(0), rows.width(), rows.sectionSize(0));
    const auto label = [&] { return rows.viewport()->grab(first).toImage().convertToFormat(QImage::Format_RGB32); };
    sheet.put(1, 0, QStringLiteral("H 1"));
    const QImage before = label();
    sheet.put(1, 0, QStringLiteral("H 9"));
    QVERIFY(label() != before);
    sheet.put(1, 0, QStringLiteral("H 1"));
    QCOMPARE(label(), before);
}

void TestSheetPainting::copiedCellsLookDrawn_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << "";
    QTest::newRow("selection") << "selection";
    QTest::newRow("palette") << "palette";
    QTest::newRow("column width") << "width";
    QTest::newRow("texts") << "texts";
}

// A cell drawn on the window again is copied from a picture of an earlier
// drawing; the copy must show what drawing the cell alone, the first time, shows.
void TestSheetPainting::copiedCellsLookDrawn()
{
    QFETCH(QString, change);
    const auto textAt = [&](int row, bool changed) {
        if (row == 3)
            return QStringLiteral("abc");
        return changed && change == QLatin1String("texts") ? QStringLiteral("-0.5") : QStringLiteral("+12.345");
    };
    const auto setUp = [&](Sheet &sheet, bool changed) {
        sheet.grid.cells().select(2, 2, 3, 3);
        if (!changed)
            return;
        if (change == QLatin1String("selection"))
            sheet.grid.cells().select(1, 1, 3, 3);
        else if (change == QLatin1String("palette")) {
            QPalette dark = sheet.grid.palette();
            dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
            dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
            dark.setColor(QPalette::Highlight, QColor(0x80, 0x20, 0x20));
            sheet.grid.setPalette(dark);
        } else if (change == QLatin1String("width")) {
            sheet.grid.setColWidth(2, 1200);
        }
    };

    Sheet sheet;
    QVERIFY(QTest::qWaitForWindowExposed(&sheet.grid));
    const auto onWindow = [&](bool changed) {
        for (int row = 1; row <= 3; ++row)
            for (int col = 1; col <= 3; ++col)
                sheet.put(row, col, textAt(row, changed));
        setUp(sheet, changed);
        for (int drawing = 0; drawing < 3; ++drawing)
            sheet.repaintCells(1, 1, 3, 3);
        return sheet.onScreen();
    };
    onWindow(false);
    const QImage window = onWindow(true);
    for (int row = 1; row <= 3; ++row) {
        for (int col = 1; col <= 3; ++col) {
            Sheet alone;
            alone.put(row, col, textAt(row, true));
            setUp(alone, true);
            const QRect cell = sheet.inside(row, col);
            QCOMPARE(alone.inside(row, col), cell);
            QVERIFY2(window.copy(cell) == alone.drawn().copy(cell), qPrintable(QStringLiteral("%1,%2").arg(row).arg(col)));
        }
    }
}

// A cell is kept as a picture only from a drawing of all of it: a repaint of
// part of it leaves the rest as it was, which may be another text.
void TestSheetPainting::partlyRepaintedCellIsNotCopied()
{
    Sheet sheet;
    QVERIFY(QTest::qWaitForWindowExposed(&sheet.grid));
    QWidget *view = sheet.grid.viewport();
    sheet.put(1, 1, QStringLiteral("-888.888"));
    sheet.put(2, 1, QStringLiteral("+1"));
    sheet.grid.cells().setRow(3);
    sheet.repaintCells(1, 1, 3, 1); // "+1" drawn once
    sheet.put(1, 1, QStringLiteral("+1"));
    sheet.grid.cells().setRow(3);
    const QRect cell = sheet.inside(1, 1);
    view->repaint(QRect(cell.topLeft(), QSize(cell.width() / 4, cell.height()))); // "+1" drawn again, in part
    sheet.repaintCells(1, 1, 3, 1);
    sheet.repaintCells(1, 1, 3, 1);
    const QImage window = sheet.onScreen();
    Sheet alone;
    alone.put(1, 1, QStringLiteral("+1"));
    alone.grid.cells().setRow(3);
    QCOMPARE(window.copy(cell), alone.drawn().copy(cell));
}

// A page repainted at once draws its texts together; each must land as it
// does when its cell alone is repainted.
void TestSheetPainting::pageOfTextsLooksDrawnCellByCell()
{
    Sheet sheet;
    QVERIFY(QTest::qWaitForWindowExposed(&sheet.grid));
    const QStringList texts{QStringLiteral("+12.345"), QStringLiteral("abc"), QStringLiteral("-0,5"), QString(),
                            QStringLiteral("ERR"), QStringLiteral("1e3"), QString(60, u'W'), QStringLiteral("W.i")};
    constexpr int Rows = 6, Cols = 5;
    for (int row = 1; row <= Rows; ++row)
        for (int col = 1; col <= Cols; ++col)
            sheet.put(row, col, texts[(row * Cols + col) % texts.size()]);
    // Highlighted texts in another ink, and the current cell's frame over its text.
    sheet.grid.cells().select(3, 2, 5, 4);
    sheet.grid.viewport()->repaint();
    const QImage together = sheet.onScreen();
    for (int row = 1; row <= Rows; ++row)
        for (int col = 1; col <= Cols; ++col)
            sheet.repaintCells(row, col, row, col);
    const QImage oneByOne = sheet.onScreen();
    for (int row = 1; row <= Rows; ++row) {
        for (int col = 1; col <= Cols; ++col) {
            const QRect cell = sheet.inside(row, col);
            QVERIFY2(together.copy(cell) == oneByOne.copy(cell),
                     qPrintable(QStringLiteral("%1,%2").arg(row).arg(col)));
        }
    }
    // Something was drawn: the texts are there.
    QVERIFY(inked(together, sheet.inside(1, 1), together.pixelColor(sheet.inside(1, 1).topLeft())) > 0);
}

void TestSheetPainting::copiedScrollBarsLookDrawn_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::newRow("vertical") << true;
    QTest::newRow("horizontal") << false;
}

// A scroll bar is copied from pictures of the style's drawing: its groove with
// the slider copied onto it, or a picture of its position near the ends.
void TestSheetPainting::copiedScrollBarsLookDrawn()
{
    QFETCH(bool, vertical);
    Sheet sheet;
    QVERIFY(QTest::qWaitForWindowExposed(&sheet.grid));
    QScrollBar *bar = vertical ? sheet.grid.verticalScrollBar() : sheet.grid.horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QList<int> values;
    for (int step = 0; step <= 40; ++step)
        values << bar->maximum() * step / 40;
    values << 1 << bar->maximum() - 1;
    for (const int value : values) {
        bar->setValue(value);
        // As QScrollBar itself draws with nothing hovered or pressed.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        if (!vertical)
            option.state |= QStyle::State_Horizontal;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = bar->invertedAppearance();
        option.subControls = QStyle::SC_All;
        QPixmap drawn(bar->size());
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, bar);
        painter.end();
        for (int copy = 1; copy <= 2; ++copy)
            QVERIFY2(bar->grab().toImage() == drawn.toImage(), qPrintable(QStringLiteral("%1, copy %2").arg(value).arg(copy)));
    }
}

namespace {
// Draws a section both ways: through the kept pictures, and as the header
// itself draws it without them.
class ProbeHeader : public SheetHeader {
public:
    using SheetHeader::SheetHeader;

    QImage section(int logicalIndex, bool kept, const QFont &font) const
    {
        const QRect rect(QPoint(0, 0), orientation() == Qt::Vertical ? QSize(width(), sectionSize(logicalIndex))
                                                                     : QSize(sectionSize(logicalIndex), height()));
        QPixmap drawn(rect.size());
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setFont(font);
        if (kept)
            paintSection(&painter, rect, logicalIndex);
        else
            QHeaderView::paintSection(&painter, rect, logicalIndex);
        painter.end();
        return drawn.toImage();
    }
};
} // namespace

void TestSheetPainting::copiedLabelsLookDrawn_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("bold");
    QTest::newRow("row labels") << true << false;
    QTest::newRow("column labels") << false << false;
    QTest::newRow("row labels, highlighted") << true << true;
}

// A label is copied from a picture of its first drawing, kept per text, state
// and font; later labels are put on the shading from the glyph table. Every
// label the sheet has, as the program labels it.
void TestSheetPainting::copiedLabelsLookDrawn()
{
    QFETCH(bool, vertical);
    QFETCH(bool, bold);
    Sheet sheet;
    const int labels = vertical ? 400 : 100;
    for (int section = 1; section <= labels; ++section)
        sheet.put(vertical ? section : 0, vertical ? 0 : section,
                  QStringLiteral("%1 %2").arg(QChar(vertical ? u'H' : u'V')).arg(section));
    // Of the sheet's own sizes: a row's label is taller than its room.
    const QHeaderView &real = vertical ? *sheet.grid.verticalHeader() : *sheet.grid.horizontalHeader();
    ProbeHeader probe(vertical ? Qt::Vertical : Qt::Horizontal, &sheet.grid);
    probe.setModel(sheet.grid.model());
    probe.setDefaultSectionSize(real.defaultSectionSize());
    probe.resize(vertical ? real.width() : 60, vertical ? 60 : real.height());
    probe.setFont(real.font());
    QFont font = probe.font();
    font.setBold(bold);
    for (int section = 0; section < labels; ++section) {
        const QImage drawn = probe.section(section, false, font);
        for (int copy = 1; copy <= 2; ++copy)
            QVERIFY2(probe.section(section, true, font) == drawn,
                     qPrintable(QStringLiteral("section %1, copy %2").arg(section).arg(copy)));
    }
    // Another label of the same size and state is not the first one's copy.
    QVERIFY(probe.section(0, true, font) != probe.section(1, true, font));
    font.setBold(!bold);
    QCOMPARE(probe.section(1, true, font), probe.section(1, false, font));
}

QTEST_MAIN(TestSheetPainting)
#include "tst_sheetpainting.moc"
