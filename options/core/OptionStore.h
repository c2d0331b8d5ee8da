#pragma once
// The options kept between runs, in application "KAV-2", section "Startup": the
// ten of the start-up and exit, Reconnect and Instrument, stored by the Communication
// dialog's OK, and SaveFullSheet, stored by the Line Feed dialog's OK.

#include <QString>

class SettingsStore;

enum class Option { TOP, LEFT, Bourate, Comport, Kaigyo, Tate, Yoko, dperiod, dcomma, FormMin, Reconnect,
                    SaveFullSheet, Instrument };

class OptionStore {
public:
    explicit OptionStore(SettingsStore &store);

    static QString keyName(Option option);
    static QString defaultText(Option option);
    // Whether a stored text can be used; one that cannot counts as missing.
    static bool isUsable(Option option, const QString &text);

    // The stored text, or the default when it is missing or unusable.
    QString read(Option option);
    // A truth option's value (Tate, Yoko, dperiod, dcomma), the default's when unusable.
    bool readTruth(Option option);
    void write(Option option, const QString &text);
    void flush();

    // The folder of the last Save, kept in a file of its own ("talm", section
    // "Save") so the ten options stay as they are. Stored at once.
    QString lastSaveFolder();
    void storeLastSaveFolder(const QString &folder);

private:
    SettingsStore &m_store;
};
