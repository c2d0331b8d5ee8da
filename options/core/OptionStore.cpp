/*
 * Reads and writes the start-up options through a SettingsStore, each option under a fixed key in
 * one application and section. read() asks the store with the option's default as fallback, then
 * checks the text with isUsable(), so a missing key and an unusable one both give the default.
 * readTruth() parses that result as a truth value. The last save folder lives in a separate
 * application and section and is flushed as soon as it changes.
 */
#include "options/core/OptionStore.h"

#include "platform/core/PortName.h"
#include "platform/core/PortSettings.h"
#include "options/core/SettingsStore.h"
#include "platform/core/TextForms.h"

namespace {
const QString Application = QStringLiteral("KAV-2");
const QString Section = QStringLiteral("Startup");
} // namespace

OptionStore::OptionStore(SettingsStore &store) : m_store(store) {}

QString OptionStore::keyName(Option option)
{
    // The key names are the stored ones, letter for letter, so renaming one would leave its
    // existing setting unread.
    switch (option) {
    case Option::TOP: return QStringLiteral("TOP");
    case Option::LEFT: return QStringLiteral("LEFT");
    case Option::Bourate: return QStringLiteral("Bourate");
    case Option::Comport: return QStringLiteral("Comport");
    case Option::Kaigyo: return QStringLiteral("Kaigyo");
    case Option::Tate: return QStringLiteral("Tate");
    case Option::Yoko: return QStringLiteral("Yoko");
    case Option::dperiod: return QStringLiteral("dperiod");
    case Option::dcomma: return QStringLiteral("dcomma");
    case Option::FormMin: return QStringLiteral("FormMin");
    case Option::Reconnect: return QStringLiteral("Reconnect");
    case Option::SaveFullSheet: return QStringLiteral("SaveFullSheet");
    case Option::Instrument: return QStringLiteral("Instrument");
    }
    // Reached only for a value outside the enumeration, since the switch has a case for each
    // enumerator.
    return {};
}

QString OptionStore::defaultText(Option option)
{
    // The truth defaults are the texts "True" and "False", which readTruth compares against when
    // parsing fails.
    switch (option) {
    case Option::TOP:
    case Option::LEFT:
    case Option::FormMin: return QStringLiteral("0");
    case Option::Bourate: return QStringLiteral("9600,n,8,1");
    case Option::Comport: return QStringLiteral("1");
    case Option::Kaigyo: return QStringLiteral("400");
    case Option::Tate:
    case Option::dperiod:
    case Option::Reconnect: return QStringLiteral("True");
    case Option::Yoko:
    case Option::dcomma:
    case Option::SaveFullSheet: return QStringLiteral("False");
    case Option::Instrument: return {}; // the fixed record
    }
    return {};
}

bool OptionStore::isUsable(Option option, const QString &text)
{
    switch (option) {
    case Option::TOP:
    case Option::LEFT: return textforms::parseNumber(text).has_value();
    case Option::Bourate: return parsePortSettings(text).has_value();
    // The Com Port box holds at most 32,767 characters: a longer text would be cut, not used.
    case Option::Comport: return text.size() <= 32767 && devicePathForPort(text).has_value();
    case Option::Kaigyo: return textforms::parseNumber(text).has_value();
    case Option::Tate:
    case Option::Yoko:
    case Option::dperiod:
    case Option::dcomma:
    case Option::Reconnect:
    case Option::SaveFullSheet: return textforms::parseTruth(text).has_value();
    case Option::FormMin: return true;
    // A profile's name; one not found among the profiles means the fixed record.
    case Option::Instrument: return true;
    }
    return false;
}

QString OptionStore::read(Option option)
{
    const QString fallback = defaultText(option);
    const QString text = m_store.getSetting(Application, Section, keyName(option), fallback);
    // A stored Kaigyo of "abc" fails parseNumber, so read returns "400". A Comport naming no
    // device gives "1".
    return isUsable(option, text) ? text : fallback;
}

bool OptionStore::readTruth(Option option)
{
    // The fallback is whether the default is the text True, so an unparsable dcomma gives false
    // and an unparsable Tate gives true.
    return textforms::parseTruth(read(option)).value_or(defaultText(option) == QLatin1String("True"));
}

void OptionStore::write(Option option, const QString &text)
{
    m_store.saveSetting(Application, Section, keyName(option), text);
}

void OptionStore::flush()
{
    m_store.flush();
}

QString OptionStore::lastSaveFolder()
{
    return m_store.getSetting(QStringLiteral("talm"), QStringLiteral("Save"), QStringLiteral("Folder"), QString());
}

void OptionStore::storeLastSaveFolder(const QString &folder)
{
    // Storing makes the settings file durable again, at the cost of two disk syncs.
    if (folder == lastSaveFolder())
        return;
    m_store.saveSetting(QStringLiteral("talm"), QStringLiteral("Save"), QStringLiteral("Folder"), folder);
    // Flushed at once, so the folder survives even if the program ends right after.
    m_store.flush();
}
