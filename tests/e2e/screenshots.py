#!/usr/bin/env python3
"""Takes the user guide's screenshots in a private X server: the main window
with readings from the simulated instrument, and the three option dialogs."""

import argparse
import os
import sys

from xsession import COMMUNICATION_OK, DECIMAL_OK, LINE_FEED_OK, START_BUTTON, run_session

READINGS = 12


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
        session.settled_screenshot(dialog, os.path.join(out_folder, "communication.png"))
        session.click(dialog, COMMUNICATION_OK)
        session.wait_hidden("Communication")
        session.exit_through_menu(main)

    return work


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--talm", required=True)
    parser.add_argument("--instrument", required=True)
    parser.add_argument("--out", required=True, help="folder for the PNG files")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    return run_session(args.talm, args.instrument, shoot(os.path.abspath(args.out)))


if __name__ == "__main__":
    sys.exit(main())
