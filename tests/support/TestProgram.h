#pragma once
// The whole program in a test: its own settings file in a temporary folder,
// scripted desk interaction, and an exit that only records that it happened.

#include "app/Program.h"
#include "options/core/IniSettingsStore.h"
#include "support/ScriptedInteraction.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace sheet {
class SheetCells;
}
class Form1;
class Form2;
class Form3;
class Form4;

class TestProgram {
public:
    // stored: texts already in the settings store before start-up, by key.
    explicit TestProgram(const QMap<QString, QString> &stored = {});
    ~TestProgram();

    // Load and show, as the program's entry does.
    void start();

    Program &program() { return *m_program; }
    Form1 &form1();
    Form2 &form2();
    Form3 &form3();
    Form4 &form4();
    sheet::SheetCells &cells();

    // The settings store's keys and texts, as a fresh reader sees them now.
    QMap<QString, QString> storedSettings() const;
    QString settingsFile() const;

    ScriptedInteraction ui;
    int endCount = 0;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<IniSettingsStore> m_store;
    std::unique_ptr<Program> m_program;
};
