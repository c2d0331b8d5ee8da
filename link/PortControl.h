#pragma once
// The start button that opens and closes the port, and the Communication
// dialog that sets the port's settings text and port while it is closed.
// A port lost while open is reopened when its device comes back, if the
// dialog's check box says so.

#include "platform/UserInteraction.h"

#include <QObject>
#include <QString>
#include <QStringList>

struct Context;
class CommError;
class Form1;
class Form2;
class QWidget;
class Acquisition;

class PortControl : public QObject {
    Q_OBJECT
public:
    PortControl(Context &context, Acquisition &acquisition);

    void test_Click();
    void mnuCntrol_Click();
    void Form2_Load(Form2 &dialog);
    void btnSet_Click();

    static const QString StartCaption;
    static const QString CommunicatingCaption;

    // How often the path of a lost port is looked at.
    static constexpr int WatchIntervalMs = 250;
    bool waitingForDevice() const;

    // The instrument profiles the dialog lists, the fixed record first.
    void setInstrumentNames(const QStringList &names) { m_instrumentNames = names; }

signals:
    // OK chose this profile (also when it was chosen already).
    void instrumentChosen(const QString &name);

private:
    void Form2_Cancel();
    void reportPortFailure(const CommError &failure);
    void showPortProblem(QWidget *parent, const QString &text);
    void closeLostNotice();

    Context &m_context;
    Form1 &m_form;
    Acquisition &m_acquisition;
    QStringList m_instrumentNames;
    NoticeId m_lostNotice = 0; // the "connection lost" box while it may be up
};
