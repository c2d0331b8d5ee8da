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

    // What the fields say, by what they mean.
    QString conditionsText() const; // cmbBorate: "9600,n,8,2"
    QString portText() const;       // cmbCom: a number or a device's path
    bool reconnectChosen() const;   // chkReconnect

    // Replaces the Com Port list; the text in the box stays as it is.
    void setPortChoices(const QList<PortChoice> &choices);
    // The role of a list entry's details, drawn under it.
    static constexpr int DetailsRole = Qt::UserRole + 1;
    // True on a number with no serial port behind it: drawn grey, "no device" beside it.
    static constexpr int NoDeviceRole = Qt::UserRole + 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
