// Configure > Publishing: what it shows, what OK returns, what is stored.

#include "options/core/SettingsStore.h"
#include "publish/PublishingDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTest>

using namespace publish;

namespace {
// Keeps each setting as one map entry keyed "application/section/key", so a test can count and
// inspect every key written. flush does nothing.
class MemoryStore : public SettingsStore {
public:
    QMap<QString, QString> saved; // application/section/key
    QString getSetting(const QString &a, const QString &s, const QString &k, const QString &d) override
    {
        // A missing key returns the caller's default d.
        return saved.value(a + '/' + s + '/' + k, d);
    }
    void saveSetting(const QString &a, const QString &s, const QString &k, const QString &t) override
    {
        saved[a + '/' + s + '/' + k] = t;
    }
    void flush() override {}
};

// Sets the seven fields this test compares, so a round trip through the dialog or the store checks
// each one.
PublishSettings example()
{
    PublishSettings settings;
    settings.url = "mqtts://broker.lab";
    settings.topicPrefix = "lab/3";
    settings.user = "bench3";
    settings.passwordFile = "/home/op/.config/talm/mqtt-password";
    settings.caFile = "/etc/ssl/lab-ca.pem";
    settings.certFile = "/home/op/bench3.crt";
    settings.keyFile = "/home/op/bench3.key";
    return settings;
}
} // namespace

class PublishingDialogTest : public QObject {
    Q_OBJECT
private slots:
    void okReturnsWhatIsTyped();
    void unusableBrokerIsSaidInTheDialog();
    void storedUnderTheirOwnKeys();
};

void PublishingDialogTest::okReturnsWhatIsTyped()
{
    // The second argument is the default topic prefix, which the dialog shows as a placeholder
    // when the prefix field is empty.
    PublishingDialog dialog(example(), "talm/h/ttyUSB0");
    QCOMPARE(dialog.settings(), example());
    auto *prefix = dialog.findChild<QLineEdit *>("topicPrefix");
    // keyClicks appends to the text already there, so the prefix becomes "lab/3/x" and every other
    // field stays as example() gave it.
    QTest::keyClicks(prefix, "/x");
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    PublishSettings expected = example();
    expected.topicPrefix = "lab/3/x";
    QCOMPARE(dialog.settings(), expected);

    // Empty: the default prefix is shown, and an empty broker is off.
    PublishingDialog off(PublishSettings(), "talm/h/ttyUSB0");
    QCOMPARE(off.findChild<QLineEdit *>("topicPrefix")->placeholderText(), "talm/h/ttyUSB0");
    off.accept();
    QCOMPARE(off.result(), int(QDialog::Accepted));
    QVERIFY(!off.settings().isOn());
}

void PublishingDialogTest::unusableBrokerIsSaidInTheDialog()
{
    PublishingDialog dialog(example(), "talm/h/p");
    auto *url = dialog.findChild<QLineEdit *>("url");
    url->setText("http://broker.lab");
    // The result is set to Rejected first, so a refused accept stays visible: a passing accept
    // would have made it Accepted.
    dialog.setResult(QDialog::Rejected);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.findChild<QLabel *>("problem")->isHidden());
    QVERIFY(dialog.findChild<QLabel *>("problem")->text().contains("mqtt://"));
    url->setText("mqtt://broker.lab:1884");
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void PublishingDialogTest::storedUnderTheirOwnKeys()
{
    MemoryStore store;
    storePublishSettings(store, example());
    QCOMPARE(readPublishSettings(store), example());
    // Beside the ten options, never among them.
    for (auto at = store.saved.cbegin(); at != store.saved.cend(); ++at)
        QVERIFY2(at.key().startsWith("talm/Publishing/"), qPrintable(at.key()));
    // Seven entries, one per field set in example(), all under the Publishing section checked
    // above.
    QCOMPARE(store.saved.size(), 7);
}

QTEST_MAIN(PublishingDialogTest)
#include "tst_publishingdialog.moc"
