#pragma once
// The main window's side of readings: the Data, Unit and counter fields show
// the last reading at the display's pace, the sheet-full warning, and the
// decimal point dialog, which chooses between period and comma. The readings
// themselves go into the sheet through the reading model.

#include "link/core/EnteredRecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct Context;
class Form1;
class Form3;
class QLineEdit;
class Acquisition;

class Reception : public QObject {
    Q_OBJECT
public:
    Reception(Context &context, Acquisition &acquisition);

    // The sheet-full box's text: the system's line, then what happens now and what to do.
    static QString sheetFullText(const QString &logPath);

    // Takes each record the model entered.
    void showRecord(const link::EnteredRecord &record);
    void mnuDp_Click();
    void Form3_Command1_Click();
    // The run's readings log, named in the sheet-full box.
    void setLogPath(std::function<QString()> logPath) { m_logPath = std::move(logPath); }
    // What deals with a full sheet before the box would warn: true when it did.
    void setFullSheetTaker(std::function<bool()> taker) { m_takeFullSheet = std::move(taker); }

private:
    // Texts some of the fields are to take; those without one keep theirs.
    struct Unshown {
        std::optional<QString> value, unit, counter;
        bool any() const { return value || unit || counter; }
    };

    void warnSheetFull();
    void showTakenTexts();
    void setFields(const Unshown &texts);
    void holdUntilNextFrame(QLineEdit *field);
    void onFrame();

    Context &m_context;
    std::function<QString()> m_logPath;
    std::function<bool()> m_takeFullSheet;
    Form1 &m_form;
    Acquisition &m_acquisition;
    QList<QLineEdit *> m_heldFields; // fields changed since the last frame, drawn at the next
    // The fields' texts after the readings taken at this receive event, shown when it ends.
    struct TakenTexts {
        QString value, unit, counter;
    };
    std::optional<TakenTexts> m_taken;
    // Readings faster than the display: the fields take the last texts of a
    // frame at the frame. A field another hand sets meanwhile keeps that text.
    Unshown m_unshown;
    qint64 m_fieldsSetNs = -1; // on the clock seam
    bool m_settingFields = false;
};
