#pragma once
// Records written to a pseudo-terminal from a thread of their own, a fixed
// time apart, as an instrument sends them while the program's event loop runs.

#include "tools/PseudoTerminal.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <thread>

class PacedWrites {
public:
    PacedWrites(PseudoTerminal &pty, int count, std::chrono::microseconds gap, std::function<QByteArray(int)> record)
        : m_thread([&pty, count, gap, record = std::move(record)] {
              auto due = std::chrono::steady_clock::now();
              for (int number = 1; number <= count; ++number) {
                  std::this_thread::sleep_until(due);
                  pty.write(record(number));
                  due += gap;
              }
          })
    {
    }
    ~PacedWrites() { m_thread.join(); }
    PacedWrites(const PacedWrites &) = delete;
    PacedWrites &operator=(const PacedWrites &) = delete;

private:
    std::thread m_thread;
};
