/*
 * Keeps the registries that groups and child runs join from static initializers, and starts child
 * runs as separate processes. Function-local statics build each registry on first use, whichever
 * file's initializer calls first.
 */
#include "bench/Groups.h"

#include <QProcess>
#include <algorithm>
#include <map>
#include <stdexcept>

namespace {
std::vector<BenchGroup> &groups()
{
    static std::vector<BenchGroup> all;
    return all;
}

std::map<QString, int (*)(const QStringList &)> &children()
{
    static std::map<QString, int (*)(const QStringList &)> all;
    return all;
}
} // namespace

bool registerGroup(const BenchGroup &group)
{
    auto &all = groups();
    // upper_bound places the group after any already registered with the same order.
    all.insert(std::upper_bound(all.begin(), all.end(), group,
                                [](const BenchGroup &a, const BenchGroup &b) { return a.order < b.order; }),
               group);
    return true;
}

const std::vector<BenchGroup> &benchGroups()
{
    return groups();
}

bool registerChild(const QString &name, int (*run)(const QStringList &arguments))
{
    // A second registration under the same name replaces the first.
    children()[name] = run;
    return true;
}

int runChild(const QString &name, const QStringList &arguments)
{
    const auto found = children().find(name);
    if (found == children().end())
        throw std::runtime_error("no child run " + name.toStdString());
    return found->second(arguments);
}

QByteArray childOutput(const BenchOptions &options, const QString &name, const QStringList &arguments, int timeoutMs)
{
    QProcess child;
    child.start(options.self, QStringList{QStringLiteral("--child"), name} + arguments);
    // A timeout, a crash or a nonzero exit counts as a failure; the kill and the wait end the
    // process before its standard error is read.
    if (!child.waitForFinished(timeoutMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        throw std::runtime_error("the child run " + name.toStdString()
                                 + " failed: " + child.readAllStandardError().toStdString());
    }
    return child.readAllStandardOutput();
}
