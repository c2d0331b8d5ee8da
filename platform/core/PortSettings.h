#pragma once
#include <QString>
#include <optional>

// A port settings text such as "9600,n,8,1": speed, parity letter, data bits, stop bits.
struct PortSettings {
    enum class Parity { None, Even, Odd, Mark, Space };
    enum class StopBits { One, Two };

    int baudRate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;
};

// nullopt unless: speed a positive integer, parity n/e/o/m/s, data bits 5 to 8,
// stop bits 1 or 2. Blanks around each part are allowed; letters in any case.
// Serial ports on Linux have no 1.5 stop bits, so "1.5" is refused rather than sent as 1.
std::optional<PortSettings> parsePortSettings(const QString &text);
