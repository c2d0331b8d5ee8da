#pragma once
// Samples of one measure and the line that reports them: the median and the
// spread over repeated runs, and whether the median meets its target.

#include <QString>
#include <vector>

class Figure {
public:
    Figure(QString name, QString unit) : m_name(std::move(name)), m_unit(std::move(unit)) {}

    void add(double sample) { m_samples.push_back(sample); }
    double median() const { return percentile(50); }
    double largest() const { return percentile(100); }
    // Nearest rank: the smallest sample with at least p percent of them at or below it.
    double percentile(double p) const;

    // "name  median x unit  (min a, max b; n runs)"
    void report() const;
    // The same line ending in "target t: met" (or MISSED); returns met.
    bool report(const QString &target, bool met) const;

private:
    QString line() const;

    QString m_name, m_unit;
    std::vector<double> m_samples;
};
