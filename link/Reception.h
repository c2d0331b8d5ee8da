#pragma once
// Readings from the serial line into the sheet: each record is shown, counted,
// entered into the current cell, and the cursor advances. Also the decimal
// point dialog, which chooses between period and comma.

#include "link/core/CellAdvance.h"
#include "link/core/EnteredRecord.h"
#include "link/core/RecordStream.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPoint>
#include <optional>

struct Context;
class Form1;
class Form3;
class QLineEdit;

class Reception : public QObject {
    Q_OBJECT
public:
    explicit Reception(Context &context);

    void Comm1_OnComm();
    void mnuDp_Click();
    void Form3_Command1_Click();

signals:
    // After each record is written into its cell, before the cursor advances.
    void recordEntered(const link::EnteredRecord &record);

private:
    // Texts some of the fields are to take; those without one keep theirs.
    struct Unshown {
        std::optional<QString> value, unit, counter;
        bool any() const { return value || unit || counter; }
    };

    void takeRecords();
    link::Advance enterRecord(const QString &record);
    void startNewStream();
    void showTakenTexts();
    void setFields(const Unshown &texts);
    void holdUntilNextFrame(QLineEdit *field);
    void onFrame();

    Context &m_context;
    Form1 &m_form;
    link::RecordStream m_stream; // the receive buffer: the start of a record not yet complete
    // Where the cursor stood after the last record that warned (column, row): one
    // warning per arrival in the guard, not one per reading while it stays there.
    std::optional<QPoint> m_warnedAt;
    QList<QLineEdit *> m_heldFields; // fields changed since the last frame, drawn at the next
    // The fields' texts after the readings taken at this receive event, shown when it ends.
    struct TakenTexts {
        QString value, unit, counter;
    };
    std::optional<TakenTexts> m_taken;
    // Readings faster than the display: the fields take the last texts of a
    // frame at the frame. A field another hand sets meanwhile keeps that text.
    Unshown m_unshown;
    QElapsedTimer m_sinceFieldsSet;
    bool m_settingFields = false;
};
