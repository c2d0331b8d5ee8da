/*
 * Implements the sample sets and their report lines, and reads memory figures from the Linux
 * process status file. A Comparison keeps one Figure for the program and, for each floor, one
 * Figure for the floor and one for the ratio, all filled run by run through add.
 */
#include "bench/Figures.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>

double statusMegabytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // A line such as 'VmRSS:     51200 kB' yields the first number after the key, read as kB and
    // divided by 1024, so 51200 kB gives 50 MB; a missing file or key gives 0.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').constFirst().toDouble() / 1024;
    return 0;
}

double Figure::percentile(double p) const
{
    if (m_samples.empty())
        return std::nan("");
    std::vector<double> sorted = m_samples;
    std::sort(sorted.begin(), sorted.end());
    // With 5 samples, p=50 gives ceil(2.5)=3, the third smallest; p=0 gives rank 0, which is
    // clamped to 1, the smallest; p=100 gives the largest.
    const auto rank = std::size_t(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

QString Figure::line() const
{
    // The min shown is percentile(0), which is the smallest sample.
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

Comparison::Comparison(const QString &name, const QString &unit, const std::vector<QString> &floorNames)
    : m_program(name, unit)
{
    for (const QString &floor : floorNames) {
        m_floors.emplace_back(QStringLiteral("  floor: ") + floor, unit);
        m_ratios.emplace_back(QStringLiteral("  ratio to it"), QStringLiteral("x"));
    }
}

void Comparison::add(double program, const std::vector<double> &floors)
{
    m_program.add(program);
    // Values beyond the named floors are ignored, and floors left without a value get no sample
    // for this run.
    for (std::size_t i = 0; i < m_floors.size() && i < floors.size(); ++i) {
        m_floors[i].add(floors[i]);
        // A zero floor gives a NaN ratio instead of dividing by zero.
        m_ratios[i].add(floors[i] != 0 ? program / floors[i] : std::nan(""));
    }
}

bool Comparison::report(const QString &target, bool met, bool onRatio) const
{
    // With onRatio false, the target is judged on the program's own line, and every ratio line is
    // printed without a target.
    if (!onRatio && !target.isEmpty())
        met = m_program.report(target, met);
    else
        m_program.report();
    for (std::size_t i = 0; i < m_floors.size(); ++i) {
        m_floors[i].report();
        if (i == 0 && onRatio && !target.isEmpty())
            met = m_ratios[i].report(target, met);
        else
            m_ratios[i].report();
    }
    return met;
}
