#pragma once
// Buttons and option buttons whose captions wrap onto further lines when they
// do not fit, as the window layouts expect of them.

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrappingButton(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Not auto-exclusive, so the program can leave a pair with neither chosen;
// a click chooses the button and never clears it.
class WrappingRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit WrappingRadioButton(const QString &text, QWidget *parent = nullptr);
    // Choosing one of the two clears the other.
    static void pair(QRadioButton *first, QRadioButton *second);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override;
};

class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};
