// The options as stored: whatever a settings file holds, every option reads as
// a text it can use; any text an option is given reads back exactly after a
// fresh start. Input: a byte n, then n bytes of a settings file, then the text.

#include "Fuzz.h"

#include "options/core/IniSettingsStore.h"
#include "options/core/OptionStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

namespace {
const Option All[] = {Option::TOP,  Option::LEFT, Option::Bourate, Option::Comport, Option::Kaigyo,
                      Option::Tate, Option::Yoko, Option::dperiod, Option::dcomma,  Option::FormMin};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir folder;
    const size_t fileSize = std::min<size_t>(data[0], size - 1);
    {
        QFile file(folder.filePath(QStringLiteral("KAV-2.ini")));
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the settings file can be written");
        file.write(bytesOf(data + 1, fileSize));
    }
    const QString text = QString::fromUtf8(bytesOf(data + 1 + fileSize, size - 1 - fileSize));
    {
        IniSettingsStore store(folder.path());
        OptionStore options(store);
        for (Option option : All)
            require(OptionStore::isUsable(option, options.read(option)), "an option reads as a usable text");
        options.write(Option::Kaigyo, text);
        options.write(Option::FormMin, text);
        options.flush();
    }
    IniSettingsStore fresh(folder.path());
    for (const char *key : {"Kaigyo", "FormMin"})
        require(fresh.getSetting(QStringLiteral("KAV-2"), QStringLiteral("Startup"), QString::fromLatin1(key),
                                 QStringLiteral("missing"))
                    == text,
                "a stored text reads back exactly");
    return 0;
}
