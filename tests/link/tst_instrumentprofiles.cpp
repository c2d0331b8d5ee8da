// Instrument profiles: the shipped ones, a user's own beside them, and every
// way a profile file can be wrong, each named with its file and line.

#include "link/core/InstrumentProfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using link::InstrumentProfile;

namespace {
// Writes content to path. If the file cannot be opened, QVERIFY marks the test failed and returns
// from this helper only, so the caller runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}
} // namespace

// Covers three entry points: ProfileCatalogue::load over folders, parseProfile on text in memory
// and readProfileFile on a path. Every problem carries a file, a line (0 for the whole file) and a
// message.
class TestInstrumentProfiles : public QObject {
    Q_OBJECT
private slots:
    void shippedProfiles();
    void wellFormed();
    void malformed_data();
    void malformed();
    void unreadableAndOversizedFiles();
    void userProfileBesideShipped();
};

void TestInstrumentProfiles::shippedProfiles()
{
    // TALM_SHIPPED_PROFILES must expand to a string literal that names the folder of shipped
    // profiles.
    const auto catalogue = link::ProfileCatalogue::load({QStringLiteral(TALM_SHIPPED_PROFILES)});
    // Problems are printed before the check, so a failing run shows which file and line went
    // wrong.
    for (const link::ProfileProblem &problem : catalogue.problems())
        qWarning("%s", qPrintable(problem.text()));
    QVERIFY(catalogue.problems().isEmpty());
    // The comparison checks the order too, with Fixed record leading.
    QCOMPARE(catalogue.names(),
             (QStringList{"Fixed record", "14-character handheld meter", "Continuous-output balance", "Labelled values",
                          "MT-SICS balance", "SCPI multimeter"}));

    const InstrumentProfile &fixed = catalogue.byName(QStringLiteral("Fixed record"));
    QCOMPARE(fixed.format, link::RecordFormat::Fixed);
    // The fixed record must not ask, while the SCPI and MT-SICS profiles hold their queries as raw
    // bytes, with the escapes already turned into CR and LF.
    QVERIFY(!fixed.asks());
    const InstrumentProfile &scpi = catalogue.byName(QStringLiteral("SCPI multimeter"));
    QCOMPARE(scpi.query, QByteArray("READ?\n"));
    const InstrumentProfile &balance = catalogue.byName(QStringLiteral("MT-SICS balance"));
    QCOMPARE(balance.query, QByteArray("SI\r\n"));
    // With the balance's line format, parseLine tells the settled header from the unsettled one by
    // the markers the profile sets.
    QCOMPARE(link::parseLine(u"S S     100.00 g", balance.line).kind, link::LineReading::Reading);
    QCOMPARE(link::parseLine(u"S D      99.98 g", balance.line).kind, link::LineReading::Unstable);
    QCOMPARE(catalogue.byName(QStringLiteral("14-character handheld meter")).line.end, link::LineEnd::Cr);
    // The labelled profile must pick 23.5, even though another label comes first on the line.
    QCOMPARE(link::parseLine(u"T2: 1 C T1: 23.5 C", catalogue.byName(QStringLiteral("Labelled values")).line).value,
             QStringLiteral("23.5"));

    // A missing or unknown stored name means the fixed record.
    QCOMPARE(catalogue.byName(QString()).name, QStringLiteral("Fixed record"));
    QCOMPARE(catalogue.byName(QStringLiteral("Gone")).name, QStringLiteral("Fixed record"));
}

void TestInstrumentProfiles::wellFormed()
{
    // The text has a UTF-8 byte order mark, CRLF ends, comments starting with # and ;, a blank
    // line, blanks around keys and values, and a last line with no end. All of it must parse
    // without a problem, and the name must be trimmed with its non-ASCII characters kept.
    const auto read = link::parseProfile("\xEF\xBB\xBF# a comment\r\n"
                                         "; another\r\n"
                                         "\r\n"
                                         "  name =  Bench DMM 測定  \r\n"
                                         "format=line\r\n"
                                         "line-end = lf\r\n"
                                         "label = CH2\r\n"
                                         "query = MEAS:VOLT:DC?\\r\\n\r\n"
                                         "every = 10\r\n"
                                         "timeout = 86400000",
                                         QStringLiteral("dmm.profile"));
    QVERIFY(read.problems.isEmpty());
    QVERIFY(read.profile);
    QCOMPARE(read.profile->name, QStringLiteral("Bench DMM 測定"));
    QCOMPARE(read.profile->format, link::RecordFormat::Line);
    QCOMPARE(read.profile->line.end, link::LineEnd::Lf);
    QCOMPARE(read.profile->line.label, QStringLiteral("CH2"));
    // query holds the bytes with \r\n turned into CR LF, while queryText keeps the escapes as they
    // are written in the file.
    QCOMPARE(read.profile->query, QByteArray("MEAS:VOLT:DC?\r\n"));
    QCOMPARE(read.profile->queryText, QStringLiteral("MEAS:VOLT:DC?\\r\\n"));
    QCOMPARE(read.profile->everyMs, 10);
    // 86400000 is the top of the range that the malformed rows check, and it is accepted.
    QCOMPARE(read.profile->timeoutMs, 86400000);
}

void TestInstrumentProfiles::malformed_data()
{
    // Each row gives the file content, the line the first problem must name (0 for the whole file)
    // and a piece of its message.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("says");

    const QByteArray head = "name = X\nformat = line\n";
    QTest::newRow("empty file") << QByteArray() << 0 << "no \"name\"";
    QTest::newRow("no format") << QByteArray("name = X\n") << 0 << "no \"format\"";
    QTest::newRow("no name") << QByteArray("format = line\n") << 0 << "no \"name\"";
    QTest::newRow("not key = value") << head + "query READ?\n" << 3 << "Expected key = value";
    QTest::newRow("empty key") << head + "= 5\n" << 3 << "Unknown key \"\"";
    QTest::newRow("unknown key") << head + "baud = 9600\n" << 3 << "Unknown key \"baud\"";
    // Keys are case-sensitive, so "Query" is unknown.
    QTest::newRow("key in another case") << head + "Query = D\n" << 3 << "Unknown key \"Query\"";
    // A repeated key names the line where it was first given.
    QTest::newRow("key twice") << head + "name = Y\n" << 3 << "given twice (first on line 1)";
    QTest::newRow("empty value") << head + "label =\n" << 3 << "\"label\" has no value";
    QTest::newRow("section") << "[Instrument]\n" + head << 1 << "no sections";
    QTest::newRow("unknown format") << QByteArray("name = X\nformat = binary\n") << 2 << "Unknown format \"binary\"";
    QTest::newRow("unknown line end") << head + "line-end = crlf\n" << 3 << "Unknown line end \"crlf\"";
    // A label is allowed with the line format only.
    QTest::newRow("label on a fixed record") << QByteArray("name = X\nformat = fixed\nlabel = T1\n") << 3
                                             << "line format only";
    QTest::newRow("markers the same") << head + "stable = S\nunstable = S\n" << 4 << "the same text";
    QTest::newRow("bad escape") << head + "query = READ?\\x\n" << 3 << "escape";
    // A query whose text needs characters beyond Latin-1 is refused.
    QTest::newRow("query beyond Latin-1") << head + "query = \xE6\xB8\xAC\n" << 3 << "beyond Latin-1";
    // every and timeout both need a query. every must lie between 10 and 86400000, and timeout
    // between 1 and 86400000.
    QTest::newRow("every without a query") << head + "every = 100\n" << 3 << "needs a \"query\"";
    QTest::newRow("timeout without a query") << head + "timeout = 100\n" << 3 << "needs a \"query\"";
    QTest::newRow("every too short") << head + "query = D\nevery = 9\n" << 4 << "from 10 to 86400000";
    QTest::newRow("every too long") << head + "query = D\nevery = 86400001\n" << 4 << "from 10 to 86400000";
    QTest::newRow("every not a number") << head + "query = D\nevery = 1s\n" << 4 << "not \"1s\"";
    QTest::newRow("every negative") << head + "query = D\nevery = -100\n" << 4 << "whole number";
    QTest::newRow("every fractional") << head + "query = D\nevery = 100.5\n" << 4 << "whole number";
    QTest::newRow("timeout zero") << head + "query = D\ntimeout = 0\n" << 4 << "from 1 to 86400000";
    // A number too big for any integer type is still reported as not a whole number.
    QTest::newRow("number too big for any type") << head + "query = D\nevery = 99999999999999999999999\n" << 4
                                                 << "whole number";
    // Bytes that are not valid UTF-8 are reported on the line where they occur.
    QTest::newRow("not UTF-8") << head + "label = \xFF\xFE\n" << 3 << "not UTF-8";
    // The explicit length keeps the NUL and the bytes after it; the constructor without a length
    // would stop at the NUL.
    QTest::newRow("NUL byte") << head + QByteArray("label = T\0 1\n", 12) << 3 << "not UTF-8";
    QTest::newRow("binary") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0\0", 11) << 1 << "not UTF-8";
}

void TestInstrumentProfiles::malformed()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QString, says);
    // The path only labels the problems; parseProfile reads nothing from disk.
    const auto read = link::parseProfile(content, QStringLiteral("/home/op/bad.profile"));
    // A malformed file yields no profile at all, not a partial one.
    QVERIFY(!read.profile);
    QVERIFY(!read.problems.isEmpty());
    // Only the first problem is checked, for its file, its line and a piece of its message.
    const link::ProfileProblem &problem = read.problems.constFirst();
    QCOMPARE(problem.file, QStringLiteral("/home/op/bad.profile"));
    QCOMPARE(problem.line, line);
    QVERIFY2(problem.message.contains(says), qPrintable(problem.message));
    // text() reads path:line: message, or path: message when the line is 0.
    const QString where = line > 0 ? QStringLiteral("/home/op/bad.profile:%1: ").arg(line)
                                   : QStringLiteral("/home/op/bad.profile: ");
    QVERIFY2(problem.text().startsWith(where), qPrintable(problem.text()));
}

void TestInstrumentProfiles::unreadableAndOversizedFiles()
{
    // QTemporaryDir deletes its folder when it goes out of scope.
    QTemporaryDir dir;
    const QString folder = dir.path();
    // A directory named like a profile must be skipped, neither listed nor reported.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("folder.profile")));
    // The 70 KiB comment makes the file too large, so it is reported and left out of the names,
    // even though its keys are valid.
    writeFile(folder + "/big.profile", "name = Big\nformat = line\n# " + QByteArray(70 * 1024, 'x') + "\n");
    writeFile(folder + "/good.profile", "name = Good\nformat = line\n");
    writeFile(folder + "/two-faults.profile", "name = Two\nformat = line\nspeed = 1\nlabel =\n");

    // The absent folder adds no problem, as the count of three shows.
    const auto catalogue = link::ProfileCatalogue::load({folder, folder + "/absent"});
    // Fixed record is listed even when no shipped folder is loaded.
    QCOMPARE(catalogue.names(), (QStringList{"Fixed record", "Good"}));
    QStringList texts;
    for (const link::ProfileProblem &problem : catalogue.problems())
        texts << problem.text();
    QCOMPARE(texts.size(), 3); // the folder named like a profile is no file and is not listed
    QVERIFY2(texts[0].startsWith(folder + "/big.profile: The file is larger"), qPrintable(texts[0]));
    QVERIFY2(texts[1].startsWith(folder + "/two-faults.profile:3: "), qPrintable(texts[1]));
    QVERIFY2(texts[2].startsWith(folder + "/two-faults.profile:4: "), qPrintable(texts[2]));

    // A missing file gives a "Cannot read" problem that has no line.
    const auto gone = link::readProfileFile(folder + "/gone.profile");
    QVERIFY(!gone.profile);
    // value(0) gives a default problem when the list is empty, so the check fails instead of
    // reading out of range.
    QVERIFY2(gone.problems.value(0).text().startsWith(folder + "/gone.profile: Cannot read"),
             qPrintable(gone.problems.value(0).text()));
}

void TestInstrumentProfiles::userProfileBesideShipped()
{
    QTemporaryDir dir;
    const QString user = dir.path();
    // A user file with a shipped name replaces the shipped profile, so the SCPI query becomes
    // MEAS?.
    writeFile(user + "/scpi.profile", "name = SCPI multimeter\nformat = line\nquery = MEAS?\\n\n");
    writeFile(user + "/mine.profile", "name = Bench thermometer\nformat = line\nlabel = T3\n");
    // A user file that claims the Fixed record name is refused with one problem, and the built-in
    // profile stays.
    writeFile(user + "/default.profile", "name = Fixed record\nformat = line\n");

    const auto catalogue = link::ProfileCatalogue::load({QStringLiteral(TALM_SHIPPED_PROFILES), user});
    // 7 is the six shipped profiles plus Bench thermometer; the SCPI replacement and the refused
    // default add none.
    QCOMPARE(catalogue.names().size(), 7);
    QCOMPARE(catalogue.names().constFirst(), QStringLiteral("Fixed record"));
    QVERIFY(catalogue.names().contains(QStringLiteral("Bench thermometer")));
    QCOMPARE(catalogue.byName(QStringLiteral("SCPI multimeter")).query, QByteArray("MEAS?\n"));
    // The default stays the fixed record: a file may not take its name for something else.
    QCOMPARE(catalogue.byName(QStringLiteral("Fixed record")).format, link::RecordFormat::Fixed);
    QCOMPARE(catalogue.problems().size(), 1);
    QVERIFY(catalogue.problems()[0].text().startsWith(user + "/default.profile: "));
}

QTEST_GUILESS_MAIN(TestInstrumentProfiles)
#include "tst_instrumentprofiles.moc"
