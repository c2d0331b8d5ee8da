#pragma once
// Samples of one measure and the line that reports them: the median and the
// spread over repeated runs, and whether the median meets its target. A
// comparison sets a measure of the program beside its floors, the simplest
// programs doing the same work, measured in the same run, run for run.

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

// A memory line of /proc/self/status ("VmRSS:", "VmHWM:"), in MB.
double statusMegabytes(const char *key);

// Ratios are the program's figure over the floor's, run by run, so a machine
// busy in one run moves both sides of it.
class Comparison {
public:
    Comparison(const QString &name, const QString &unit, const std::vector<QString> &floorNames);

    // One run: the program's figure and each floor's, in the order named.
    void add(double program, const std::vector<double> &floors);
    double ratio(std::size_t floor = 0) const { return m_ratios[floor].median(); }
    double program() const { return m_program.median(); }

    // The program's line, then each floor's with its ratio. The target is the
    // first floor's ratio's, or the program's own when onRatio is false (an
    // empty target: none). Returns met.
    bool report(const QString &target = QString(), bool met = true, bool onRatio = true) const;

private:
    Figure m_program;
    std::vector<Figure> m_floors, m_ratios;
};
