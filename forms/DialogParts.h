#pragma once
// The pieces the option dialogs and the About box are made of, placed in twips
// as their layouts give them.

#include <QStringList>
#include <Qt>

class QComboBox;
class QDialog;
class QPushButton;
class QRadioButton;
class QWidget;

namespace dialogparts {

// A dialog's title bar without system menu or close box.
constexpr Qt::WindowFlags TitleOnly = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// Caption, font, and a client area of the size given, fixed unless sizable.
void setupWindow(QDialog *dialog, const QString &caption, int width, int height, bool sizable);
QPushButton *button(const QString &caption, QWidget *parent, int left, int top, int width, int height);
QRadioButton *option(const QString &caption, QWidget *parent, int left, int top, int width, int height);
// An editable box whose text stays as typed until an entry is chosen.
QComboBox *comboBox(const QStringList &items, QWidget *parent, int left, int top, int width, int height);

} // namespace dialogparts
