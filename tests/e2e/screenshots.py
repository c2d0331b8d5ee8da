#!/usr/bin/env python3
"""Takes the user guide's screenshots in a private X server: the main window
with readings from the simulated instrument, the three option dialogs, and the
trend window."""

import argparse
import os
import subprocess
import sys
import time

from xsession import (COM_PORT_BOX, COMMUNICATION_OK, DECIMAL_OK, LINE_FEED_OK, START_BUTTON, pixels,
                      run_session)

READINGS = 12
TREND_READINGS = 200


def shoot(out_folder):
    def work(session):
        instrument = session.start_instrument("--count", READINGS, "--rate", 0, "--unit", "V")
        session.store_port(instrument.device)
        main = session.start_program()
        session.click(main, session.client_point(main, START_BUTTON))
        instrument.wait_sent(READINGS)
        session.settled_screenshot(main, os.path.join(out_folder, "main-window.png"))

        for shortcut, title, ok, name in (("ctrl+d", "decimal point", DECIMAL_OK, "decimal-point.png"),
                                          ("ctrl+m", "Line Feed", LINE_FEED_OK, "line-feed.png")):
            session.keys(main, shortcut)
            dialog = session.window(title)
            session.settled_screenshot(dialog, os.path.join(out_folder, name))
            session.click(dialog, ok)
            session.wait_hidden(title)

        session.click(main, session.client_point(main, START_BUTTON))  # the dialog opens only while closed
        session.keys(main, "ctrl+r")
        dialog = session.window("Communication")
        # With the Com Port list open, which reaches below the dialog: a part of the screen.
        session.click(dialog, (COM_PORT_BOX[0] + pixels(1572) // 2 - 6, COM_PORT_BOX[1]))
        time.sleep(1)
        x, y, width, height = session.geometry(dialog)
        subprocess.run(["import", "-window", "root", "-crop", f"{max(width, 300)}x{height + 175}+{x}+{y}", "+repage",
                        "-strip", os.path.join(out_folder, "communication.png")],
                       env=session.env, check=True, timeout=20)
        session.press("Escape")
        session.click(dialog, COMMUNICATION_OK)
        session.wait_hidden("Communication")
        session.exit_through_menu(main)

    return work


def shoot_trend(out_folder):
    """The trend window beside the main window after a few seconds of readings, some of them malformed."""
    def work(session):
        instrument = session.start_instrument("--count", TREND_READINGS, "--rate", 40, "--malformed-every", 37,
                                              "--unit", "V")
        session.store_port(instrument.device)
        main = session.start_program()
        session.click(main, session.client_point(main, START_BUTTON))
        instrument.wait_sent(TREND_READINGS)
        session.keys(main, "ctrl+g")
        trend = session.window("Trend")
        session.settled_screenshot(trend, os.path.join(out_folder, "trend.png"))
        session.exit_through_menu(main)

    return work


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--talm", required=True)
    parser.add_argument("--instrument", required=True)
    parser.add_argument("--out", required=True, help="folder for the PNG files")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    out = os.path.abspath(args.out)
    return run_session(args.talm, args.instrument, shoot(out)) or run_session(args.talm, args.instrument,
                                                                               shoot_trend(out))


if __name__ == "__main__":
    sys.exit(main())
