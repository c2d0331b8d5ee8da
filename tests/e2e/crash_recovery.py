#!/usr/bin/env python3
"""The program killed with SIGKILL in the middle of a stream of readings, then
started again: the recovery question, answered Yes, puts every reading entered
up to 100 ms before the kill back into its cell, and the next reading goes where
it would have gone. The readings come over a pseudo-terminal of the test's own,
whose path is in the settings before the program starts."""

import glob
import os
import random
import select
import signal
import sys
import time
import tty

from operator_run import expect, step
from xsession import START_BUTTON, drive, wait_until

RATE = 50          # records per second
# Readings before the kill, more than a second so that the log has been synced; the
# moment of the kill varies so that it does not fall in step with the program's writes.
STREAM_S = 2.5 + random.random() * 0.5
SAFE_S = 0.100     # readings entered this long before the kill must survive it


def value(number):
    return f"+{number // 1000:02d}.{number % 1000:03d}"


def record(number):
    return f"DCV   {value(number)} V     \r".encode("ascii")


class Line:
    """A pseudo-terminal: the program opens the slave by its path, the test writes to the master."""

    def __init__(self):
        self.master, slave = os.openpty()
        tty.setraw(slave)
        self.device = os.ttyname(slave)
        os.close(slave)

    def opened(self):
        """Whether a program holds the slave open: until then the master sees a hang-up."""
        poller = select.poll()
        poller.register(self.master, select.POLLHUP)
        return not any(events & select.POLLHUP for _, events in poller.poll(0))

    def wait_opened(self):
        wait_until("the program to open the port", self.opened)
        time.sleep(0.2)  # for the port to be set up

    def write(self, data):
        os.write(self.master, data)

    def close(self):
        os.close(self.master)


def saved_cells(path):
    """The cells of a file Save wrote, by (row, column), the empty ones left out."""
    with open(path, "rb") as file:
        lines = file.read().decode("utf-8").split("\r\n")
    return {(row, col): text
            for row, line in enumerate(lines[:400], start=1)
            for col, text in enumerate(line.split(",")[:100], start=1) if text}


def logged_rows(path):
    """Row, column and value of each whole row of a log (the tests' readings hold no quotes)."""
    with open(path, "rb") as file:
        lines = file.read().decode("utf-8").split("\r\n")[1:-1]
    return [(int(fields[1]), int(fields[2]), fields[3]) for fields in (line.split(",") for line in lines)]


def run(session):
    line = Line()
    try:
        check(session, line)
    finally:
        line.close()


def check(session, line):
    step("the stored Com Port names the test's line; Communication Start")
    session.store_port(line.device)
    main = session.start_program()
    session.click(main, session.client_point(main, START_BUTTON))
    line.wait_opened()

    step(f"readings at {RATE} a second, and SIGKILL {STREAM_S:.3f} s into the stream")
    sent = []
    start = time.monotonic()
    while time.monotonic() - start < STREAM_S:
        number = len(sent) + 1
        line.write(record(number))
        sent.append(time.monotonic())
        time.sleep(max(0.0, start + number / RATE - time.monotonic()))
    killed = time.monotonic()
    session.program.send_signal(signal.SIGKILL)
    session.program.wait(10)
    must_survive = [number for number, at in enumerate(sent, start=1) if at <= killed - SAFE_S]
    print(f"   {len(sent)} sent, {len(must_survive)} of them {SAFE_S * 1000:g} ms or more before the kill")

    logs = glob.glob(os.path.join(session.state, "talm", "readings-*.csv"))
    expect("the logs after the kill", len(logs), 1)
    log = logs[0]
    expect("the crashed run's mark", os.path.exists(log + ".running"), True)
    with open(log, "rb") as file:
        logged = file.read()
    rows = logged_rows(log)
    print(f"   {len(rows)} logged")
    expect("the log's rows", rows, [(number, 1, value(number)) for number in range(1, len(rows) + 1)])

    step("started again: the recovery question, answered Yes (its default button)")
    main = session.start_program()
    question = session.window("Recovery")
    session.keys(question, "Return")
    session.wait_hidden("Recovery")

    step("Communication Start: the next reading goes below the last one logged")
    session.click(main, session.client_point(main, START_BUTTON))
    line.wait_opened()
    line.write(record(99999))
    time.sleep(0.5)
    saved = os.path.join(session.folder, "after.txt")
    session.save(main, saved)
    cells = saved_cells(saved)
    expected = {(number, 1): value(number) for number in range(1, len(rows) + 1)}
    expected[(len(rows) + 1, 1)] = value(99999)
    expect("the sheet after Yes and one more reading", cells, expected)
    missing = [number for number in must_survive if cells.get((number, 1)) != value(number)]
    expect("readings entered before the kill that did not come back", missing, [])

    step("the crashed run's log stays as it was; Exit, and the next start asks nothing")
    with open(log, "rb") as file:
        expect("the crashed run's log", file.read() == logged, True)
    expect("the crashed run's mark", os.path.exists(log + ".running"), False)
    expect("the program's exit status", session.exit_through_menu(main), 0)
    main = session.start_program()
    time.sleep(1.5)
    expect("questions at the next start", session.visible_windows("Recovery"), [])
    expect("the program's exit status", session.exit_through_menu(main), 0)
    expect("marks left", glob.glob(os.path.join(session.state, "talm", "*.running")), [])


if __name__ == "__main__":
    sys.exit(drive(__doc__, run))
