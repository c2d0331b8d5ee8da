#pragma once
// What a subscriber got, read as the delivery promise says: at least once, in order.

#include <QDebug>
#include <QList>
#include <QSet>

// 1 to count, each at least once, the first of each in order.
inline bool allInOrder(const QList<qint64> &seqs, qint64 count)
{
    QList<qint64> firsts;
    QSet<qint64> seen;
    for (const qint64 seq : seqs)
        if (!seen.contains(seq)) {
            seen.insert(seq);
            firsts << seq;
        }
    QList<qint64> expected;
    for (qint64 seq = 1; seq <= count; ++seq)
        expected << seq;
    if (firsts != expected)
        qWarning() << "arrived:" << seqs;
    return firsts == expected;
}
