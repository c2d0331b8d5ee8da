#include "options/core/IniSettingsStore.h"

#include <QSettings>
#include <QStringList>

IniSettingsStore::IniSettingsStore() = default;
IniSettingsStore::IniSettingsStore(const QString &folder) : m_folder(folder) {}
IniSettingsStore::~IniSettingsStore() = default;

QSettings &IniSettingsStore::settingsOf(const QString &application)
{
    auto &slot = m_open[application];
    if (!slot) {
        if (m_folder.isEmpty())
            slot = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, application);
        else
            slot = std::make_unique<QSettings>(m_folder + QLatin1Char('/') + application + QLatin1String(".ini"),
                                               QSettings::IniFormat);
    }
    return *slot;
}

QString IniSettingsStore::fileName(const QString &application)
{
    return settingsOf(application).fileName();
}

QString IniSettingsStore::getSetting(const QString &application, const QString &section, const QString &key,
                                     const QString &defaultText)
{
    const QVariant value = settingsOf(application).value(section + QLatin1Char('/') + key);
    if (!value.isValid())
        return defaultText;
    // A hand-edited line such as `Bourate=9600,n,8,1` (no quotes) reads as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void IniSettingsStore::saveSetting(const QString &application, const QString &section, const QString &key,
                                   const QString &text)
{
    settingsOf(application).setValue(section + QLatin1Char('/') + key, text);
}

void IniSettingsStore::flush()
{
    for (auto &[application, settings] : m_open)
        settings->sync();
}
