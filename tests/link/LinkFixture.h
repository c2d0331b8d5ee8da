#pragma once
// A started program whose port is opened on a pseudo-terminal the way an
// operator does it: the slave's path in the Com Port box, OK, the start button.

#include "tools/PseudoTerminal.h"
#include "support/TestProgram.h"

#include "forms/Form1.h"
#include "forms/OptionDialog.h"
#include "platform/core/SerialComm.h"
#include "sheet/core/SheetCells.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <memory>

// An instrument record: header, 7-character value, blank, 6-character unit, terminator.
inline QByteArray instrumentRecord(const QByteArray &value, const QByteArray &unit = "mV    ", char terminator = '\r')
{
    return "DCV   " + value + ' ' + unit + terminator;
}

struct LinkFixture {
    // answers: to the questions of start-up.
    // clock: the program's, when the test moves time itself.
    explicit LinkFixture(const QMap<QString, QString> &stored = {}, std::deque<MessageAnswer> answers = {},
                         timing::Clock *clock = nullptr)
        : program(stored, TestProgram::StoredPort::PseudoTerminal, clock)
    {
        program.ui.messageAnswers = std::move(answers);
        program.start();
    }

    // False when the port did not open.
    bool openPort()
    {
        program.form2().cmbCom->setCurrentText(pty.slavePath());
        program.form2().btnSet->click();
        program.form1().test->click();
        return program.form1().Comm1->portOpen();
    }

    QString cell(int row, int col) { return program.cells().cell(row, col); }

    TestProgram program;
    PseudoTerminal pty;
};
