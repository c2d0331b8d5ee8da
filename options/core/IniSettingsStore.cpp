#include "options/core/IniSettingsStore.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

IniSettingsStore::IniSettingsStore() = default;
IniSettingsStore::IniSettingsStore(const QString &folder) : m_folder(folder) {}
IniSettingsStore::~IniSettingsStore() = default;

QString IniSettingsStore::fileName(const QString &application)
{
    const QString folder =
        m_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) : m_folder;
    return folder + QLatin1Char('/') + application + QLatin1String(".ini");
}

QSettings *IniSettingsStore::settingsOf(const QString &application)
{
    const auto [slot, first] = m_open.try_emplace(application);
    if (first) {
        // QSettings reads its file at once and would wait forever on a FIFO: a settings file that is
        // there but is no regular file is never opened. Its keys read as missing, and nothing is stored.
        const QFileInfo file(fileName(application));
        if (file.exists() && !file.isFile())
            return nullptr;
        if (m_folder.isEmpty())
            slot->second = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, application);
        else
            slot->second = std::make_unique<QSettings>(file.filePath(), QSettings::IniFormat);
    }
    return slot->second.get();
}

QString IniSettingsStore::getSetting(const QString &application, const QString &section, const QString &key,
                                     const QString &defaultText)
{
    QSettings *settings = settingsOf(application);
    const QVariant value = settings ? settings->value(section + QLatin1Char('/') + key) : QVariant();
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
    if (QSettings *settings = settingsOf(application))
        settings->setValue(section + QLatin1Char('/') + key, text);
}

void IniSettingsStore::flush()
{
    for (auto &[application, settings] : m_open)
        if (settings)
            settings->sync();
}
