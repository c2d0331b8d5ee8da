#include "forms/Form1.h"

#include "forms/FormFont.h"
#include "forms/ProgressBar.h"
#include "platform/CachedLookStyle.h"
#include "platform/PlainTextField.h"
#include "platform/MouseButton.h"
#include "platform/core/SerialComm.h"
#include "platform/Twips.h"
#include "platform/WrappingControls.h"
#include "sheet/SheetGrid.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <limits>

namespace {
const QColor WindowGrey(0xC0, 0xC0, 0xC0);

QLineEdit *textBox(QWidget *parent, int left, int top, int width, int height)
{
    auto *box = new PlainTextField(parent);
    twips::place(box, left, top, width, height);
    return box;
}

QAction *menuItem(QMenu *menu, const QString &caption, const QKeySequence &shortcut = {})
{
    QAction *action = menu->addAction(caption);
    action->setShortcut(shortcut);
    return action;
}
} // namespace

Form1::Form1(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("TALM-3"));
    setFont(formFont());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("Form1Client"));
    client->setAutoFillBackground(true);
    QPalette grey = client->palette();
    grey.setColor(QPalette::Window, WindowGrey);
    // Whatever the desktop's palette, labels on the fixed grey stay dark.
    grey.setColor(QPalette::WindowText, Qt::black);
    client->setPalette(grey);
    client->installEventFilter(this);
    setCentralWidget(client);

    // Created in tab order; places and sizes in twips.
    test = new WrappingButton(QStringLiteral("Communication Start"), client);
    twips::place(test, 240, 120, 1335, 492);
    Text1 = textBox(client, 6240, 360, 1815, 264);
    // The Data field mirrors the current cell: a length limit would cut a long cell short.
    Text1->setMaxLength(std::numeric_limits<int>::max());
    Text2 = textBox(client, 8160, 360, 972, 264);
    // The captions over the fields end where the fields begin: a caption reaching into a
    // field's top row would be drawn again with every reading the field shows.
    Label1 = formLabel(QStringLiteral("Data"), client, 6240, 120, 735, 240);
    Label2 = formLabel(QStringLiteral("Unit"), client, 8160, 120, 615, 240);
    MSFlexGrid1 = new SheetGrid(client);
    twips::place(MSFlexGrid1, 120, 720, 9015, 5535);
    Text3 = textBox(client, 5040, 360, 1095, 270);
    Text3->setText(QStringLiteral("0"));
    Label3 = formLabel(QStringLiteral("Number of Measurement"), client, 5040, 0, 1095, 360);
    Command1 = new WrappingButton(QStringLiteral("Clear Numbers"), client);
    twips::place(Command1, 3600, 120, 1335, 495);
    ProgressBar1 = new ProgressBar(client);
    ProgressBar1->setRange(0, 405);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    twips::place(ProgressBar1, 120, 6360, 9015, 255);

    setTabOrder(test, Text1);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, MSFlexGrid1);
    setTabOrder(MSFlexGrid1, Text3);
    setTabOrder(Text3, Command1);

    // A release over a control is that control's; only the bare background is the window's.
    for (QWidget *control : client->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        control->setAttribute(Qt::WA_NoMousePropagation);

    Drow = new QLineEdit(QStringLiteral("1"), client);
    Dcol = new QLineEdit(QStringLiteral("1"), client);
    FrmMin = new QLineEdit(client);
    for (QLineEdit *hidden : {Drow, Dcol, FrmMin})
        hidden->hide();

    QMenuBar *bar = menuBar();
    mnuFile = bar->addMenu(QStringLiteral("File(&F)"));
    mnuNwe = menuItem(mnuFile, QStringLiteral("新規ファイル(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuNwe->setVisible(false);
    mnuOpen = menuItem(mnuFile, QStringLiteral("ファイルを開く(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuOpen->setVisible(false);
    mnuSave = menuItem(mnuFile, QStringLiteral("Save(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuLine1 = mnuFile->addSeparator();
    mnuEnd = menuItem(mnuFile, QStringLiteral("Exit"));
    mnuEdit = bar->addMenu(QStringLiteral("Edit"));
    mnuCut = menuItem(mnuEdit, QStringLiteral("Cut(&T)"), QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuCopy = menuItem(mnuEdit, QStringLiteral("Copy(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuPaste = menuItem(mnuEdit, QStringLiteral("Paste(&P)"), QKeySequence(Qt::CTRL | Qt::Key_P));
    // The keys other programs use run the same commands; the menu shows only the first of each.
    mnuCut->setShortcuts(
        {mnuCut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    mnuCopy->setShortcuts({mnuCopy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    mnuPaste->setShortcuts(
        {mnuPaste->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    mnuComm = bar->addMenu(QStringLiteral("Configure"));
    mnuCntrol = menuItem(mnuComm, QStringLiteral("Communication(&R)"), QKeySequence(Qt::CTRL | Qt::Key_R));
    mnuLine2 = mnuComm->addSeparator();
    mnuMove = menuItem(mnuComm, QStringLiteral("Line feed(&M)"), QKeySequence(Qt::CTRL | Qt::Key_M));
    mnuLine = mnuComm->addSeparator();
    mnuDp = menuItem(mnuComm, QStringLiteral("Decimal point(&D)"), QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuHelp = bar->addMenu(QStringLiteral("Help"));
    mnuVersion = menuItem(mnuHelp, QStringLiteral("About TALM"));
    mnuView = bar->addMenu(QStringLiteral("View"));
    mnuTrend = menuItem(mnuView, QStringLiteral("Trend"), QKeySequence(Qt::CTRL | Qt::Key_G));

    // The menu's Ctrl+C (and Ctrl+Ins) is Copy of the sheet's range, in the text fields too; the
    // fields keep their own cut and paste keys. Readings change them thousands of times a
    // second: kerning and ligatures (shaping, for the scripts that need none) were most of their cost.
    for (QLineEdit *field : {Text1, Text2, Text3}) {
        field->installEventFilter(this);
        QFont font = field->font();
        font.setStyleStrategy(QFont::PreferNoShaping);
        field->setFont(font);
    }
    CachedLookStyle::applyTo({Text1, Text2, Text3, ProgressBar1}, this);

    Comm1 = new SerialComm(this);

    resize(twips::toPixels(ClientWidthTwips), twips::toPixels(ClientHeightTwips) + bar->sizeHint().height());
}

void Form1::showInDataField(const QString &text)
{
    if (text.size() <= DataFieldShown) {
        Text1->setReadOnly(false);
        Text1->setText(text);
        return;
    }
    const QSignalBlocker quiet(Text1);
    Text1->setReadOnly(true);
    Text1->setText(text.left(DataFieldShown) + QChar(0x2026));
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    emit Resize();
}

void Form1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        emit Resize();
}

void Form1::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit Unload();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::MouseButtonRelease) {
        if (const int button = mouse::buttonNumber(static_cast<QMouseEvent *>(event)->button()))
            emit MouseUp(button);
    } else if (event->type() == QEvent::ShortcutOverride
               && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
