#pragma once
// The main window's start-up (Load), the minimized flag (Resize), the exit
// (Exit menu and Unload) and the About box.

#include <QObject>
#include <QString>
#include <functional>

struct Context;
class Form1;

class StartupExit : public QObject {
    Q_OBJECT
public:
    // endProgram ends the run once the options are stored.
    StartupExit(Context &context, std::function<void()> endProgram);

    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void mnuEnd_Click();
    void mnuVersion_Click();
    void Form5_Command1_Click();

    // After the first display: gives a window reset by the minimized flag its outer size.
    void applyOuterSizeReset();

private:
    void labelSheet();
    void exitProgram();

    Context &m_context;
    Form1 &m_form;
    std::function<void()> m_endProgram;
    QString m_storedTop, m_storedLeft; // written back where the window system hides the position
    bool m_outerSizeReset = false;
};
