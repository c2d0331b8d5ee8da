#pragma once
#include <QString>
#include <optional>

// The device a Com Port text names: a port number n (1 and up) is /dev/ttyS<n-1>;
// a path under /dev/ names that device. Anything else names none.
std::optional<QString> devicePathForPort(const QString &portText);
