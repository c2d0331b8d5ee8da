#pragma once
#include "options/core/SettingsStore.h"

#include <QString>
#include <map>
#include <memory>

class QSettings;

// One INI file per application under the user's configuration folder
// ($XDG_CONFIG_HOME, normally ~/.config), a group per section.
class IniSettingsStore : public SettingsStore {
public:
    IniSettingsStore();
    // Store in this folder instead of the user's configuration folder.
    explicit IniSettingsStore(const QString &folder);
    ~IniSettingsStore() override;

    QString getSetting(const QString &application, const QString &section, const QString &key,
                       const QString &defaultText) override;
    void saveSetting(const QString &application, const QString &section, const QString &key,
                     const QString &text) override;
    void flush() override;

    QString fileName(const QString &application);

private:
    // nullptr when the application's file cannot be used.
    QSettings *settingsOf(const QString &application);

    QString m_folder;
    std::map<QString, std::unique_ptr<QSettings>> m_open;
};
