#pragma once
// The Data field and the current cell kept equal both ways, the anchor cell set
// by clicks, and the sheet's and window's right-button pop-up.

#include <QObject>

namespace exchange {
class EditHistory;
}

struct Context;
class Form1;

class CellEditing : public QObject {
    Q_OBJECT
public:
    // Typed edits are written into edits, for Undo.
    CellEditing(Context &context, exchange::EditHistory &edits);

    void Text1_Change();
    void MSFlexGrid1_SelChange();
    void MSFlexGrid1_Click();
    void MSFlexGrid1_DblClick();
    void MSFlexGrid1_MouseUp(int button);
    void Form_MouseUp(int button);
    void Command1_Click();

private:
    Form1 &m_form;
    exchange::EditHistory &m_edits;
};
