#pragma once
// Records written to a pseudo-terminal from a thread of their own, at least a
// fixed time apart, as an instrument sends them while the program's event loop
// runs. A writer held up by a busy machine does not catch up: two records
// written back to back would be a crowded line where a quiet one was meant.

#include "tools/PseudoTerminal.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <thread>

class PacedWrites {
public:
    PacedWrites(PseudoTerminal &pty, int count, std::chrono::microseconds gap, std::function<QByteArray(int)> record)
        : m_thread([&pty, count, gap, record = std::move(record)] {
              for (int number = 1; number <= count; ++number) {
                  if (number > 1)
                      std::this_thread::sleep_for(gap);
                  pty.write(record(number));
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
