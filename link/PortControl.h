#pragma once
// The start button that opens and closes the port, and the Communication
// dialog that sets the port's settings text and port while it is closed.

#include <QObject>
#include <QString>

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

    static const QString StartCaption;
    static const QString CommunicatingCaption;

    // The open port failed and closed itself: tell the operator and offer to start again.
    static void reportPortFailure(Context &context, const CommError &failure);

private:
    static void showPortProblem(Context &context, QWidget *parent, const QString &text);

    Context &m_context;
    Form1 &m_form;
};
