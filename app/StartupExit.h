#pragma once
// The main window's start-up (Load), the minimized flag (Resize), the exit
// (Exit menu and Unload) and the About box.

#include <QMargins>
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

    // After the first display: puts a window reset by the minimized flag at the top left with its
    // outer size, once it is on the screen with the window manager's frame if there is one.
    void applyOuterSizeReset();
    // The reset's place and size for a frame with these margins: the frame's outer edge at 0,0.
    void placeResetFrame(const QMargins &frame);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // Exit, once the options are stored, just before the program ends.
    void ending();

private:
    void labelSheet();
    void exitProgram();

    Context &m_context;
    Form1 &m_form;
    std::function<void()> m_endProgram;
    QString m_storedTop, m_storedLeft; // written back where the window system hides the position
    bool m_outerSizeReset = false;
};
