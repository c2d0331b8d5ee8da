/*
 * Checks fileDialogNameFilter and fileDialogSuffix on filters with Japanese and mixed
 * descriptions. The filter given to the dialog must begin with the requested text, and its
 * patterns, read as QDir::match reads them, must accept each name in the shown column and reject
 * each in the hidden one. The suffix must be the requested extension, or empty for all files.
 */
#include "platform/UserInteraction.h"

#include <QDir>
#include <QTest>

namespace {
// The patterns Qt's file dialog filters by: the last parenthesised group.
QStringList dialogPatterns(const QString &dialogFilter)
{
    const qsizetype open = dialogFilter.lastIndexOf(u'(');
    // For "テキスト ファイル (*.txt)" the mid takes what lies between the last '(' and the final
    // character, giving "*.txt"; the filter is expected to end with ')'.
    return dialogFilter.mid(open + 1, dialogFilter.size() - open - 2).split(u' ', Qt::SkipEmptyParts);
}
} // namespace

// What the desktop's file dialog is given for the requests' filters; the
// dialog itself is never shown here.
class TestFileDialogFilters : public QObject {
    Q_OBJECT
private slots:
    void filters_data();
    void filters();
};

void TestFileDialogFilters::filters_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("suffix");
    // Here *.* must also accept "readings", a name without a dot.
    QTest::newRow("all files, dot or not") << "すべてのファイル (*.*)"
                                           << QStringList{"readings", "readings.txt", "a.b.csv", ".profile"}
                                           << QStringList{} << "";
    QTest::newRow("text files") << "テキスト ファイル (*.txt)" << QStringList{"readings.txt"}
                                << QStringList{"readings", "readings.csv"} << "txt";
    QTest::newRow("English beside") << "Text files - テキスト ファイル (*.txt)" << QStringList{"readings.txt"}
                                << QStringList{"readings", "readings.csv"} << "txt";
}

void TestFileDialogFilters::filters()
{
    QFETCH(QString, requested);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    const QString given = fileDialogNameFilter(requested);
    QVERIFY2(given.startsWith(requested), qPrintable(given)); // the description as the request wrote it
    const QStringList patterns = dialogPatterns(given);
    for (const QString &name : shown)
        QVERIFY2(QDir::match(patterns, name), qPrintable(name));
    for (const QString &name : hidden)
        QVERIFY2(!QDir::match(patterns, name), qPrintable(name));
    // QTEST compares against the row's "suffix" column, which is empty for all files.
    QTEST(fileDialogSuffix(given), "suffix");
}

QTEST_APPLESS_MAIN(TestFileDialogFilters)
#include "tst_filedialogfilters.moc"
