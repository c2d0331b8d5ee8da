#include "forms/ProgressBar.h"

#include <climits>

QString ProgressBar::text() const
{
    const int low = minimum(), high = maximum(), now = value();
    const QString shape = format();
    // Texts that depend on more than the percentage, and those without one, are made as the plain bar makes them.
    if ((low == 0 && high == 0) || now < low || now == INT_MIN || shape.contains(QLatin1String("%v")))
        return QProgressBar::text();
    const qint64 steps = qint64(high) - low;
    // The plain bar's own rounding.
    const int percent = steps == 0 ? 100 : int((qint64(now) - low) * 100.0 / steps);
    const QLocale here = locale();
    if (steps != m_made.steps || shape != m_made.format || here != m_made.locale)
        m_made = {shape, here, steps, {}};
    if (m_made.texts.size() <= percent)
        m_made.texts.resize(percent + 1);
    QString &text = m_made.texts[percent];
    if (text.isNull())
        text = QProgressBar::text();
    return text;
}

HeldProgressBar::HeldProgressBar(QProgressBar &bar)
    : m_bar(bar), m_format(bar.format()), m_textVisible(bar.isTextVisible())
{
    m_bar.setUpdatesEnabled(false);
    putHeldLook();
}

HeldProgressBar::~HeldProgressBar()
{
    putOwnLook();
    m_bar.setUpdatesEnabled(true);
}

void HeldProgressBar::draw()
{
    putOwnLook();
    m_bar.setUpdatesEnabled(true);
    m_bar.repaint();
    m_bar.setUpdatesEnabled(false);
    putHeldLook();
}

// Both only while the bar's updates are disabled: neither change draws it.
void HeldProgressBar::putOwnLook()
{
    m_bar.setFormat(m_format);
    m_bar.setTextVisible(m_textVisible);
}

void HeldProgressBar::putHeldLook()
{
    m_bar.setFormat(QStringLiteral("%v"));
    m_bar.setTextVisible(true);
}
