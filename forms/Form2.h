#pragma once

#include "forms/FixedDialog.h"
#include "platform/core/PortName.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// Communication: the port settings text and the port.
class Form2 : public FixedDialog {
    Q_OBJECT
public:
    explicit Form2(QWidget *parent);
    QLabel *Label1;
    QComboBox *cmbBorate;
    QLabel *Label2;
    QComboBox *cmbCom;
    QPushButton *btnSet;
    QCheckBox *chkReconnect; // "Reopen the port when the device returns"
    QPushButton *btnCancel;  // beside OK: leaves the dialog with nothing applied
    QLabel *lblInstrument;
    QComboBox *cmbInstrument; // the instrument profiles, the fixed record first

    // What the fields say, by what they mean.
    QString conditionsText() const; // cmbBorate: "9600,n,8,2"
    QString portText() const;       // cmbCom: a number or a device's path
    bool reconnectChosen() const;   // chkReconnect
    QString instrumentChosen() const; // cmbInstrument: a profile's name

    // Replaces the Instrument list and selects chosen, or the first when it is not listed.
    void setInstrumentChoices(const QStringList &names, const QString &chosen);

    // Escape and the close box are Cancel.
    void reject() override;

    // Replaces the Com Port list; the text in the box stays as it is.
    void setPortChoices(const QList<PortChoice> &choices);
    // The role of a list entry's details, drawn under it.
    static constexpr int DetailsRole = Qt::UserRole + 1;
    // True on a number with no serial port behind it: drawn grey, "no device" beside it.
    static constexpr int NoDeviceRole = Qt::UserRole + 2;

signals:
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
