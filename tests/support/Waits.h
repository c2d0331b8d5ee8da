#pragma once
// What the tests wait for (bytes through a pseudo-terminal, a window state)
// comes in milliseconds: a wait that fails, fails in about a second, not in
// QtTest's five, so that one fault does not hold a test program for minutes.

#include <QTest>

constexpr int FailedWaitMs = 1000;

#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, FailedWaitMs)
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, FailedWaitMs)
