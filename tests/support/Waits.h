#pragma once
// What the tests wait for (bytes through a pseudo-terminal, a window state,
// the next frame) comes in milliseconds on a quiet machine, but a loaded CI
// machine running the sanitized build can take seconds: a wait gives up only
// after QtTest's own five.

#include <QTest>

constexpr int FailedWaitMs = 5000;

#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, FailedWaitMs)
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, FailedWaitMs)
