#pragma once
// The main window "TALM-3": controls at their places, the menu tree, and the
// window's own events (Resize, Unload, MouseUp over its background).

#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class SerialComm;
class SheetGrid;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    // Visible controls.
    QPushButton *test;
    QLineEdit *Text1; // the Data field
    QLineEdit *Text2; // the Unit field
    QLabel *Label1;
    QLabel *Label2;
    SheetGrid *MSFlexGrid1;
    QLineEdit *Text3; // the measurement counter
    QLabel *Label3;
    QPushButton *Command1; // "Clear Numbers"
    QProgressBar *ProgressBar1;

    // Hidden controls that hold state as text.
    QLineEdit *Drow;
    QLineEdit *Dcol;
    QLineEdit *FrmMin;

    // Menus.
    QMenu *mnuFile;
    QAction *mnuNwe;
    QAction *mnuOpen;
    QAction *mnuSave;
    QAction *mnuLine1;
    QAction *mnuEnd;
    QMenu *mnuEdit;
    QAction *mnuCut;
    QAction *mnuCopy;
    QAction *mnuPaste;
    QMenu *mnuComm;
    QAction *mnuCntrol;
    QAction *mnuLine2;
    QAction *mnuMove;
    QAction *mnuLine;
    QAction *mnuDp;
    QMenu *mnuHelp;
    QAction *mnuVersion;
    QMenu *mnuView;
    QAction *mnuTrend;

    // The serial port component, with no place on the screen.
    SerialComm *Comm1;

    // The Data field shows a text. One too long to edit on a line (it may be
    // megabytes) is shown cut, read-only, and the field's change is not told
    // of it, so the cell it came from keeps it whole.
    void showInDataField(const QString &text);
    static constexpr qsizetype DataFieldShown = 1000;

    static constexpr int ClientWidthTwips = 9270;
    static constexpr int ClientHeightTwips = 6735;

signals:
    void Resize();
    void Unload();
    void MouseUp(int button); // a release over the window's own background: 1 left, 2 right, 4 middle

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
