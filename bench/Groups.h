#pragma once
// The benchmark's groups of measures. A group lives in its own file and adds
// itself with a static registration, so a new figure is a new file and a line
// in bench/CMakeLists.txt:
//
//   static const bool registered = registerGroup({30, "reception", "...", &measureReception});
//
// A measure that needs a fresh process registers a child run, which the
// benchmark's own executable runs when started with --child <name> [arguments].

#include <QString>
#include <QStringList>
#include <vector>

struct BenchOptions {
    int runs = 0;             // 0: each measure's usual count
    bool fullFlood = false;   // the flood of the memory figure lasts its full 10 minutes
    QString self;             // the benchmark's executable, for child runs
    int runsOr(int usual) const { return runs > 0 ? runs : usual; }
};

struct BenchGroup {
    int order;   // groups run in this order
    QString name;
    QString what; // for --help
    bool (*run)(const BenchOptions &options); // true when every target is met
};

bool registerGroup(const BenchGroup &group);
const std::vector<BenchGroup> &benchGroups();

// A child run prints its results on standard output and returns the exit status.
bool registerChild(const QString &name, int (*run)(const QStringList &arguments));
int runChild(const QString &name, const QStringList &arguments);

// Runs the benchmark's executable as a child; its standard output, or throws.
QByteArray childOutput(const BenchOptions &options, const QString &name, const QStringList &arguments = {},
                       int timeoutMs = 60000);
