/*
 * Checks OptionStore over an IniSettingsStore in a temporary folder. Written texts must read back
 * unchanged, while missing or unusable stored texts read as each option's default. A FIFO in place
 * of the settings file must be neither waited on nor replaced. The default file name must match
 * the one QSettings uses. It also checks devicePathForPort, which turns a port number or an
 * absolute path into a device path, and parsePortSettings, which accepts or refuses a speed,
 * parity, data bits and stop bits text. Options are kept under KAV-2, group Startup, keyed by
 * OptionStore::keyName.
 */
#include "platform/core/PortName.h"
#include "platform/core/PortSettings.h"
#include "options/core/IniSettingsStore.h"
#include "options/core/OptionStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestOptionStore : public QObject {
    Q_OBJECT
private slots:
    void textsReadBackExactly_data();
    void textsReadBackExactly();
    void missingKeysGiveDefaults();
    void unusableTextsCountAsMissing_data();
    void unusableTextsCountAsMissing();
    void handEditedListReadsAsText();
    void settingsFileThatIsNoFileNeverWaits();
    void userFileIsTheOneChecked();
    void portDevices_data();
    void portDevices();
    void portSettings_data();
    void portSettings();
};

void TestOptionStore::textsReadBackExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("settings text") << "9600,n,8,1";
    QTest::newRow("empty") << "";
    QTest::newRow("blanks around and inside") << "  a b  ";
    // Characters the INI format treats specially: equals, semicolon, hash, brackets, quotes and
    // backslash.
    QTest::newRow("ini specials") << "x=1;#y [z] \"q\" \\";
    QTest::newRow("japanese") << "シートがいっぱいです。";
    QTest::newRow("device path") << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
}

// Writes through OptionStore, flushes, and drops both objects, then reads the raw key through a
// new store, so the text has to survive the file itself.
void TestOptionStore::textsReadBackExactly()
{
    QFETCH(QString, text);
    QTemporaryDir folder;
    {
        IniSettingsStore store(folder.path());
        OptionStore options(store);
        options.write(Option::Kaigyo, text);
        options.flush();
    }
    IniSettingsStore fresh(folder.path());
    // The fallback "default" tells a missing key apart from the empty text in the empty row.
    QCOMPARE(fresh.getSetting(QStringLiteral("KAV-2"), QStringLiteral("Startup"), QStringLiteral("Kaigyo"),
                              QStringLiteral("default")),
             text);
}

void TestOptionStore::missingKeysGiveDefaults()
{
    QTemporaryDir folder;
    IniSettingsStore store(folder.path());
    OptionStore options(store);
    const QList<QPair<Option, QString>> defaults = {
        {Option::TOP, "0"},     {Option::LEFT, "0"},  {Option::Bourate, "9600,n,8,1"},
        {Option::Comport, "1"}, {Option::Kaigyo, "400"}, {Option::Tate, "True"},
        {Option::Yoko, "False"}, {Option::dperiod, "True"}, {Option::dcomma, "False"},
        {Option::FormMin, "0"}, {Option::Reconnect, "True"}, {Option::Instrument, ""}};
    for (const auto &[option, text] : defaults)
        QCOMPARE(options.read(option), text);
    // Reading alone creates no settings file.
    QVERIFY(!QFile::exists(store.fileName(QStringLiteral("KAV-2"))));
}

void TestOptionStore::unusableTextsCountAsMissing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    // Rows trace the fallbacks. Tate "yes" and dcomma "1" are unusable and give their defaults,
    // True and False. Comport "0", "COM3" and the relative "ttyUSB0" all give 1. The longest
    // Comport is "/dev/" plus 32762 characters, 32767 in all, and one character more falls back to
    // 1.
    QTest::newRow("TOP number") << "TOP" << "1500" << "1500";
    QTest::newRow("TOP fraction") << "TOP" << "1234.5" << "1234.5";
    QTest::newRow("TOP letters") << "TOP" << "abc" << "0";
    QTest::newRow("LEFT empty") << "LEFT" << "" << "0";
    QTest::newRow("Tate True") << "Tate" << "True" << "True";
    QTest::newRow("Tate yes") << "Tate" << "yes" << "True";
    QTest::newRow("dcomma 1") << "dcomma" << "1" << "False";
    QTest::newRow("Comport number") << "Comport" << "3" << "3";
    QTest::newRow("Comport device") << "Comport" << "/dev/ttyUSB0" << "/dev/ttyUSB0";
    QTest::newRow("Comport zero") << "Comport" << "0" << "1";
    QTest::newRow("Comport word") << "Comport" << "COM3" << "1";
    QTest::newRow("Comport link elsewhere") << "Comport" << "/home/lab/meter" << "/home/lab/meter";
    QTest::newRow("Comport relative") << "Comport" << "ttyUSB0" << "1";
    const QString longest = QStringLiteral("/dev/") + QString(32762, u'x');
    QTest::newRow("Comport as long as the box holds") << "Comport" << longest << longest;
    QTest::newRow("Comport longer than the box holds") << "Comport" << longest + u'x' << "1";
    QTest::newRow("Reconnect False") << "Reconnect" << "False" << "False";
    QTest::newRow("Reconnect unusable") << "Reconnect" << "no" << "True";
    QTest::newRow("SaveFullSheet True") << "SaveFullSheet" << "True" << "True";
    QTest::newRow("SaveFullSheet unusable") << "SaveFullSheet" << "yes" << "False";
    QTest::newRow("Kaigyo number") << "Kaigyo" << "250" << "250";
    QTest::newRow("Kaigyo empty") << "Kaigyo" << "" << "400";
    QTest::newRow("Kaigyo letters") << "Kaigyo" << "x" << "400";
    QTest::newRow("Bourate other speed") << "Bourate" << "19200,e,7,2" << "19200,e,7,2";
    QTest::newRow("Bourate refused") << "Bourate" << "fast" << "9600,n,8,1";
    QTest::newRow("Instrument any name") << "Instrument" << "SCPI multimeter" << "SCPI multimeter";
    QTest::newRow("FormMin anything") << "FormMin" << "1 " << "1 ";
}

// Stores the raw text straight into the store, bypassing OptionStore::write. It then finds the
// option whose key name matches, and a row whose key matches no option fails.
void TestOptionStore::unusableTextsCountAsMissing()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, read);
    QTemporaryDir folder;
    IniSettingsStore store(folder.path());
    store.saveSetting(QStringLiteral("KAV-2"), QStringLiteral("Startup"), key, stored);
    OptionStore options(store);
    const QList<Option> all = {Option::TOP,  Option::LEFT,    Option::Bourate, Option::Comport, Option::Kaigyo,
                               Option::Tate, Option::Yoko,    Option::dperiod, Option::dcomma,  Option::FormMin,
                               Option::Reconnect, Option::SaveFullSheet, Option::Instrument};
    const auto option = std::find_if(all.begin(), all.end(),
                                     [&](Option candidate) { return OptionStore::keyName(candidate) == key; });
    QVERIFY2(option != all.end(), qPrintable(key));
    QCOMPARE(options.read(*option), read);
}

// The comma-separated text is unquoted, and QSettings reads such a value as a list. The store
// still returns the whole text as written.
void TestOptionStore::handEditedListReadsAsText()
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("KAV-2.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Startup]\nBourate=19200,n,8,2\n");
    file.close();
    IniSettingsStore store(folder.path());
    QCOMPARE(OptionStore(store).read(Option::Bourate), QStringLiteral("19200,n,8,2"));
}

// A FIFO in place of the settings file must not stop the program before its window appears.
void TestOptionStore::settingsFileThatIsNoFileNeverWaits()
{
    QTemporaryDir folder;
    const QByteArray fifo = QFile::encodeName(folder.filePath(QStringLiteral("KAV-2.ini")));
    // mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
    // In a child, so that a store waiting on the FIFO fails the test instead of holding it.
    const pid_t child = ::fork();
    if (child == 0) {
        IniSettingsStore store(folder.path());
        OptionStore options(store);
        // The child checks that reads give the defaults and that write and flush return. _exit
        // ends the forked copy without running the test framework's exit handlers.
        const bool defaults = options.read(Option::TOP) == QStringLiteral("0")
                              && options.read(Option::Bourate) == QStringLiteral("9600,n,8,1");
        options.write(Option::TOP, QStringLiteral("15"));
        options.flush();
        ::_exit(defaults ? 0 : 1);
    }
    QVERIFY(child > 0);
    int status = 0;
    pid_t ended = 0;
    // Polls without blocking, up to 200 times with 10 ms between tries, about two seconds in all.
    for (int waited = 0; waited < 200 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++waited)
        QTest::qSleep(10);
    // A child still running at this point is killed and reaped before the test fails.
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        QFAIL("the settings store waited on a FIFO");
    }
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0); // the defaults apply
    struct stat after {};
    QCOMPARE(::stat(fifo.constData(), &after), 0);
    QVERIFY(S_ISFIFO(after.st_mode)); // neither read nor replaced
}

// A store built without a folder names the same file that QSettings uses for user-scope INI
// settings under KAV-2.
void TestOptionStore::userFileIsTheOneChecked()
{
    IniSettingsStore store;
    QCOMPARE(store.fileName(QStringLiteral("KAV-2")),
             QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KAV-2")).fileName());
}

// Numbers count from 1: "1" is /dev/ttyS0 and "15" is /dev/ttyS14. "2.5" rounds to even, 2, which
// gives /dev/ttyS1, and blanks around a number are trimmed. An empty device means none is named.
void TestOptionStore::portDevices_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("device"); // empty: names no device
    QTest::newRow("1") << "1" << "/dev/ttyS0";
    QTest::newRow("15") << "15" << "/dev/ttyS14";
    QTest::newRow("2.5 to even") << "2.5" << "/dev/ttyS1";
    QTest::newRow("blank around") << " 3 " << "/dev/ttyS2";
    QTest::newRow("0") << "0" << "";
    QTest::newRow("negative") << "-1" << "";
    QTest::newRow("too large") << "40000" << "";
    QTest::newRow("usb") << "/dev/ttyUSB0" << "/dev/ttyUSB0";
    QTest::newRow("pty") << "/dev/pts/3" << "/dev/pts/3";
    QTest::newRow("by id") << "/dev/serial/by-id/usb-x" << "/dev/serial/by-id/usb-x";
    // Paths are folded, so /dev/../tmp/x becomes /tmp/x. Only absolute paths are taken.
    QTest::newRow("folded") << "/dev/../tmp/x" << "/tmp/x";
    QTest::newRow("link elsewhere") << "/home/lab/meter" << "/home/lab/meter";
    QTest::newRow("relative") << "ttyUSB0" << "";
    QTest::newRow("shell text") << "1; rm -rf /" << "";
}

void TestOptionStore::portDevices()
{
    QFETCH(QString, text);
    QFETCH(QString, device);
    // value_or turns "no device" into an empty text, which is how the data rows write it.
    const auto path = devicePathForPort(text);
    QCOMPARE(path.value_or(QString()), device);
}

void TestOptionStore::portSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("default") << "9600,n,8,1" << true;
    QTest::newRow("list entry") << "19200,n,8,2" << true;
    // Parity letters in either case and blanks around each part are accepted.
    QTest::newRow("upper case, blanks") << " 4800 , E , 7 , 2 " << true;
    QTest::newRow("mark") << "9600,m,8,1" << true;
    QTest::newRow("space") << "9600,s,8,1" << true;
    QTest::newRow("zero speed") << "0,n,8,1" << false;
    QTest::newRow("bad parity") << "9600,x,8,1" << false;
    QTest::newRow("4 data bits") << "9600,n,4,1" << false;
    QTest::newRow("9 data bits") << "9600,n,9,1" << false;
    QTest::newRow("3 stop bits") << "9600,n,8,3" << false;
    // Linux ports have no 1.5 stop bits; the serial library would quietly send 1.
    QTest::newRow("1.5 stop bits") << "9600,n,8,1.5" << false;
    QTest::newRow("missing part") << "9600,n,8" << false;
    QTest::newRow("empty") << "" << false;
}

void TestOptionStore::portSettings()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(parsePortSettings(text).has_value(), valid);
}

// Makes no application object at all.
QTEST_APPLESS_MAIN(TestOptionStore)
#include "tst_optionstore.moc"
