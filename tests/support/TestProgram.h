#pragma once
// The whole program in a test: its own settings file in a temporary folder,
// scripted desk interaction, and an exit that only records that it happened.
// Unless the test stores a Com Port of its own, the store names the program's
// own pseudo-terminal, so that no test ever opens a real serial device.

#include "app/Program.h"
#include "options/core/IniSettingsStore.h"
#include "support/ScriptedInteraction.h"
#include "support/Waits.h"
#include "tools/PseudoTerminal.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace sheet {
class SheetCells;
}
namespace timing {
class Clock;
}
class Form1;
class Form2;
class Form3;
class Form4;

class TestProgram {
public:
    enum class StoredPort {
        PseudoTerminal, // Comport names pty, unless stored names one
        AsGiven,        // the store holds stored and nothing more: the defaults apply
    };

    // stored: texts already in the settings store before start-up, by key.
    // clock: the program's, when the test moves time itself.
    explicit TestProgram(const QMap<QString, QString> &stored = {}, StoredPort port = StoredPort::PseudoTerminal,
                         timing::Clock *clock = nullptr);
    ~TestProgram();

    // Load and show, as the program's entry does. Ends the test program at once
    // when start-up leaves the port on any device but pty where the store named it.
    void start();

    Program &program() { return *m_program; }
    Form1 &form1();
    Form2 &form2();
    Form3 &form3();
    Form4 &form4();
    sheet::SheetCells &cells();

    // The settings store's keys and texts, as a fresh reader sees them now;
    // the Com Port naming pty, seeded by the test itself, is left out.
    QMap<QString, QString> storedSettings() const;
    QString settingsFile() const;

    PseudoTerminal pty;
    ScriptedInteraction ui;
    int endCount = 0;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<IniSettingsStore> m_store;
    std::unique_ptr<Program> m_program;
    bool m_portIsPty = false;
};
