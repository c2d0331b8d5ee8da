#pragma once
// Counts the paint events of the widgets it is installed on, so that a measure
// can wait for a paint to have happened.

#include <QEvent>
#include <QObject>

class PaintWatch : public QObject {
public:
    int paints() const { return m_paints; }
    bool painted() const { return m_paints > 0; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        m_paints += event->type() == QEvent::Paint;
        return false;
    }

private:
    int m_paints = 0;
};
