#pragma once
// The per-user settings store: texts addressed by application, section and key.

#include <QString>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored text, or defaultText when the application, section or key is missing.
    virtual QString getSetting(const QString &application, const QString &section, const QString &key,
                               const QString &defaultText) = 0;
    virtual void saveSetting(const QString &application, const QString &section, const QString &key,
                             const QString &text) = 0;
    // Make what was saved durable now; the program may end right after.
    virtual void flush() = 0;
};
