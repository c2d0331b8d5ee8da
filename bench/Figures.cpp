#include "bench/Figures.h"

#include <QTextStream>
#include <algorithm>
#include <cmath>

double Figure::percentile(double p) const
{
    if (m_samples.empty())
        return std::nan("");
    std::vector<double> sorted = m_samples;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = std::size_t(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

QString Figure::line() const
{
    return m_name.leftJustified(40) + QStringLiteral("median %1 %2").arg(median(), 9, 'f', 2).arg(m_unit, -10)
           + QStringLiteral(" (min %1, max %2; %3 runs)")
                 .arg(percentile(0), 0, 'f', 2)
                 .arg(largest(), 0, 'f', 2)
                 .arg(m_samples.size())
                 .leftJustified(36);
}

void Figure::report() const
{
    QTextStream(stdout) << line() << Qt::endl;
}

bool Figure::report(const QString &target, bool met) const
{
    QTextStream(stdout) << line()
                        << QStringLiteral(" target %1: %2").arg(target, met ? QStringLiteral("met") : QStringLiteral("MISSED"))
                        << Qt::endl;
    return met;
}
