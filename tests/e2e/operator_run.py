#!/usr/bin/env python3
"""The whole program as an operator meets it, in a real X window with the real
X clipboard, fed by the simulated instrument: readings in period and comma
mode, a range copied with the mouse and Ctrl+C, text pasted from another
program with Ctrl+P, a range cut with Ctrl+X and pasted with Ctrl+V, the trend
window shown, the sheet saved with Ctrl+S through the file dialog, the
program ended through the Exit menu, and the stored settings checked."""

import os
import sys

from xsession import (COM_PORT_BOX, COMMUNICATION_OK, DECIMAL_COMMA, DECIMAL_OK, START_BUTTON, DriverError,
                      drive, wait_until)

RECORDS_PER_PHASE = 5


def counted_values(count, mark):
    """The values the simulated instrument sends: +00.001, +00.002, ..."""
    return [f"+00{mark}{number:03d}" for number in range(1, count + 1)]


def saved_field(text):
    if any(special in text for special in ',"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def saved_sheet(cells):
    """The file Save writes: 400 lines of 100 fields, each followed by a comma."""
    lines = ("".join(saved_field(cells.get((row, col), "")) + "," for col in range(1, 101)) + "\r\n"
             for row in range(1, 401))
    return "".join(lines).encode("utf-8")


def settings_of(path):
    """The keys of each section of an INI file, with their texts as written."""
    sections, section = {}, None
    with open(path, encoding="utf-8") as file:
        for line in file.read().splitlines():
            if line.startswith("[") and line.endswith("]"):
                section = sections.setdefault(line[1:-1], {})
            elif "=" in line:
                key, text = line.split("=", 1)
                section[key] = text
    return sections


def expect(what, actual, expected):
    if actual != expected:
        raise DriverError(f"{what}:\n  expected {expected!r}\n  got      {actual!r}")


def expect_bytes(what, actual, expected):
    """Like expect, showing only the surroundings of the first difference."""
    if actual != expected:
        at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
        around = slice(max(0, at - 30), at + 30)
        raise DriverError(f"{what} differs from byte {at} on:\n  expected {expected[around]!r}\n"
                          f"  got      {actual[around]!r}")


def step(text):
    print(f"-- {text}", flush=True)


def run(session):
    cells = {}
    period_values = counted_values(RECORDS_PER_PHASE, ".")
    comma_values = counted_values(RECORDS_PER_PHASE, ",")

    step("the stored Com Port names the first instrument's line")
    first = session.start_instrument("--count", RECORDS_PER_PHASE, "--rate", 20, "--unit", "V")
    session.store_port(first.device)
    main = session.start_program()

    step("Communication Start: readings in period mode fill column 1 from row 1")
    session.start_communication(main, first.device)
    first.wait_sent(RECORDS_PER_PHASE)
    cells.update({(row, 1): value for row, value in enumerate(period_values, start=1)})
    second = session.start_instrument("--count", RECORDS_PER_PHASE, "--rate", 20, "--unit", "mV")
    session.click(main, session.client_point(main, START_BUTTON))  # closes the port
    first.stop()

    step("Ctrl+D, comma, OK")
    session.keys(main, "ctrl+d")
    decimal = session.window("decimal point")
    session.click(decimal, DECIMAL_COMMA)
    session.click(decimal, DECIMAL_OK)
    session.wait_hidden("decimal point")

    step("Ctrl+R: the second instrument's line typed into the Com Port box, OK")
    session.keys(main, "ctrl+r")
    communication = session.window("Communication")
    session.click(communication, COM_PORT_BOX)
    session.keys(communication, "ctrl+a")
    session.type(communication, second.device)
    session.click(communication, COMMUNICATION_OK)
    session.wait_hidden("Communication")

    step("Communication Start: readings in comma mode continue down column 1")
    session.start_communication(main, second.device)
    second.wait_sent(RECORDS_PER_PHASE)
    cells.update({(row, 1): value for row, value in enumerate(comma_values, start=RECORDS_PER_PHASE + 1)})

    step("a range dragged with the mouse from row 4 column 1 to row 7 column 2, Ctrl+C")
    session.drag(main, session.cell_point(main, 4, 1), session.cell_point(main, 7, 2))
    session.keys(main, "ctrl+c")
    copied = wait_until("the program to put the range on the clipboard", session.clipboard)
    expect("the clipboard after Ctrl+C", copied.decode("utf-8"),
           "".join(cells[(row, 1)] + "\t\r\n" for row in range(4, 8)))

    step("text from another program, with Linux line ends, pasted with Ctrl+P at row 2 column 3")
    session.offer_clipboard('1.5\t2,5\n測定\t"q"'.encode("utf-8"))
    session.click(main, session.cell_point(main, 2, 3))
    session.keys(main, "ctrl+p")
    cells.update({(2, 3): "1.5", (2, 4): "2,5", (3, 3): "測定", (3, 4): '"q"'})

    step("the keys of other programs: row 3 columns 3 to 4 cut with Ctrl+X, pasted with Ctrl+V at row 9 column 2")
    session.drag(main, session.cell_point(main, 3, 3), session.cell_point(main, 3, 4))
    session.keys(main, "ctrl+x")
    cut = wait_until("the program to put the cut range on the clipboard",
                     lambda: (text := session.clipboard()) != copied and text)
    expect("the clipboard after Ctrl+X", cut.decode("utf-8"), '測定\t"q"\r\n')
    del cells[(3, 3)], cells[(3, 4)]
    session.click(main, session.cell_point(main, 9, 2))
    session.keys(main, "ctrl+v")
    cells.update({(9, 2): "測定", (9, 3): '"q"'})

    step("Ctrl+G: the trend window, beside the main window")
    session.keys(main, "ctrl+g")
    trend = session.window("Trend")
    main_x, _, main_width, _ = session.geometry(main)
    trend_x = session.geometry(trend)[0]
    if trend_x < main_x + main_width:
        raise DriverError(f"the trend window at x {trend_x} overlaps the main window, {main_width} wide at {main_x}")

    step("Ctrl+S, the path typed into the file dialog, Enter")
    saved = os.path.join(session.folder, "readings.txt")
    session.save(main, saved)
    with open(saved, "rb") as file:
        expect_bytes("the saved file", file.read(), saved_sheet(cells))

    step("Alt+F, Exit")
    expect("the program's exit status", session.exit_through_menu(main), 0)
    expect("the stored settings", settings_of(session.settings_file),
           {"Startup": {"TOP": "0", "LEFT": "0", "Bourate": '"9600,n,8,1"', "Comport": second.device,
                        "FormMin": "0", "dperiod": "False", "dcomma": "True",
                        "Reconnect": "True"}})  # stored by the Communication dialog's OK


if __name__ == "__main__":
    sys.exit(drive(__doc__, run))
