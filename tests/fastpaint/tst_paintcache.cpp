// The one cache of kept pictures and tables: it stays within its bound
// whatever is drawn, and what it let go is drawn again as it was.

#include "fastpaint/PaintCache.h"
#include "fastpaint/PlainGlyphs.h"
#include "fastpaint/SheetHeader.h"

#include <QApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTest>

namespace {
PaintCache::Entry pictureOf(const QSize &size)
{
    QPixmap picture(size);
    picture.fill(Qt::red);
    return {picture, {}, {}};
}

// Draws a section through the kept pictures, or as the plain header draws it.
class ProbeHeader : public SheetHeader {
public:
    using SheetHeader::SheetHeader;

    QImage section(int logicalIndex, bool kept, const QFont &font) const
    {
        QPixmap drawn(QSize(width(), sectionSize(logicalIndex)));
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setFont(font);
        const QRect rect(QPoint(0, 0), drawn.size());
        if (kept)
            paintSection(&painter, rect, logicalIndex);
        else
            QHeaderView::paintSection(&painter, rect, logicalIndex);
        painter.end();
        return drawn.toImage();
    }
};
} // namespace

class TestPaintCache : public QObject {
    Q_OBJECT
private slots:
    void staysWithinItsBound_data();
    void staysWithinItsBound();
    void keysTellTheirPartsApart();
    void evictedSectionsAreDrawnAgain();
};

void TestPaintCache::staysWithinItsBound_data()
{
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<bool>("tablesOnly");
    QTest::newRow("small pictures, many") << qsizetype(64 * 1024) << 2000 << false;
    QTest::newRow("some larger than the rest together") << qsizetype(40 * 1024) << 300 << false;
    QTest::newRow("tables only") << qsizetype(16 * 1024) << 1000 << true;
}

// Entries of many sizes, tables beside pictures: the cost never passes the
// limit, the newest is found, and the least recently used goes first.
void TestPaintCache::staysWithinItsBound()
{
    QFETCH(qsizetype, limit);
    QFETCH(int, pictures);
    PaintCache cache(limit);
    QFETCH(bool, tablesOnly);
    const PaintCache::Key kept = PaintCache::Key("kept") << 0;
    cache.insert(kept, pictureOf(QSize(4, 4)));
    for (int each = 0; each < pictures; ++each) {
        const PaintCache::Key key = PaintCache::Key("picture") << each;
        const QSize size(1 + each % 97, 1 + (each * 7) % 61);
        if (tablesOnly)
            cache.insert(key, {{}, {}, std::make_shared<int>(each)}, 200);
        else
            cache.insert(key, pictureOf(size));
        QVERIFY2(cache.cost() <= limit, qPrintable(QString::number(each)));
        const PaintCache::Entry *found = cache.find(key);
        QVERIFY2(found, qPrintable(QString::number(each)));
        if (!tablesOnly)
            QCOMPARE(found->pixmap.size(), size);
        // Used last at every step, it stays while the others come and go.
        QVERIFY2(cache.find(kept), qPrintable(QString::number(each)));
    }
    QVERIFY(cache.count() < pictures);
    QVERIFY(!cache.find(PaintCache::Key("picture") << 0));
    // A picture beyond the whole bound is not kept, and lets nothing else go.
    const qsizetype before = cache.count();
    cache.insert(PaintCache::Key("huge"), pictureOf(QSize(512, 512)));
    QVERIFY(!cache.find(PaintCache::Key("huge")));
    QCOMPARE(cache.count(), before);
    // A lower limit applies at once.
    cache.setLimit(limit / 4);
    QVERIFY(cache.cost() <= limit / 4);
}

// Texts side by side must not run into each other, nor kinds into values.
void TestPaintCache::keysTellTheirPartsApart()
{
    const auto bytes = [](const PaintCache::Key &key) { return key.bytes(); };
    QVERIFY(bytes(PaintCache::Key("k") << QStringLiteral("ab") << QStringLiteral("c"))
            != bytes(PaintCache::Key("k") << QStringLiteral("a") << QStringLiteral("bc")));
    QVERIFY(bytes(PaintCache::Key("k") << QStringLiteral("a")) != bytes(PaintCache::Key("l") << QStringLiteral("a")));
    QFont bold = QApplication::font();
    bold.setBold(true);
    QVERIFY(bytes(PaintCache::Key("k") << QApplication::font()) != bytes(PaintCache::Key("k") << bold));
    QCOMPARE(bytes(PaintCache::Key("k") << 7 << QSize(3, 4) << QStringLiteral("x")),
             bytes(PaintCache::Key("k") << 7 << QSize(3, 4) << QStringLiteral("x")));
}

// Labels in many fonts and texts through a cache far smaller than they need:
// the program's cache stays within its bound, and a label let go is drawn
// again as the header draws it.
void TestPaintCache::evictedSectionsAreDrawnAgain()
{
    PaintCache &cache = PaintCache::instance();
    const qsizetype limit = 48 * 1024;
    cache.setLimit(limit);
    const auto restore = qScopeGuard([&] { cache.setLimit(PaintCache::DefaultLimit); });
    QStandardItemModel model(300, 1);
    for (int row = 0; row < model.rowCount(); ++row)
        model.setHeaderData(row, Qt::Vertical, QStringLiteral("H %1").arg(row + 1));
    ProbeHeader header(Qt::Vertical);
    header.setModel(&model);
    header.setDefaultSectionSize(20);
    header.resize(60, 400);
    QList<QFont> fonts;
    for (const int size : {8, 9, 10, 11, 12, 14}) {
        QFont font = header.font();
        font.setPointSize(size);
        font.setStyleStrategy(QFont::PreferNoShaping);
        fonts << font;
        font.setBold(true);
        fonts << font;
    }
    for (const QFont &font : fonts) {
        for (int section = 0; section < model.rowCount(); section += 3) {
            const QImage drawn = header.section(section, false, font);
            QVERIFY2(header.section(section, true, font) == drawn,
                     qPrintable(QStringLiteral("%1, section %2").arg(font.toString()).arg(section)));
            QVERIFY(PlainGlyphs::forFont(font));
            QVERIFY2(cache.cost() <= limit, qPrintable(QString::number(cache.cost())));
        }
    }
    // The first labels were let go long ago; drawn again, they are as drawn.
    for (int section = 0; section < 30; section += 3)
        QCOMPARE(header.section(section, true, fonts.first()), header.section(section, false, fonts.first()));
    QVERIFY(cache.cost() <= limit);
}

QTEST_MAIN(TestPaintCache)
#include "tst_paintcache.moc"
