#pragma once
// The start button that opens and closes the port, and the Communication
// dialog that sets the port's settings text and port while it is closed.
// A port lost while open is reopened when its device comes back, if the
// dialog's check box says so.

#include <QObject>
#include <QString>
#include <QTimer>

struct Context;
class CommError;
class Form1;
class Form2;

class PortControl : public QObject {
    Q_OBJECT
public:
    explicit PortControl(Context &context);

    void test_Click();
    void mnuCntrol_Click();
    void Form2_Load(Form2 &dialog);
    void btnSet_Click();
    void Comm1_OnComm();

    static const QString StartCaption;
    static const QString CommunicatingCaption;

    // How often the path of a lost port is looked at.
    static constexpr int WatchIntervalMs = 250;
    bool waitingForDevice() const { return m_watch.isActive(); }

private:
    void reportPortFailure(const CommError &failure);
    void lookForDevice();
    void showPortProblem(QWidget *parent, const QString &text);

    Context &m_context;
    Form1 &m_form;
    QTimer m_watch;
};
