"""Drives talm from outside, as an operator would: a private X server, the
simulated instrument on a pseudo-terminal, the program with settings and state
folders of its own, xdotool for keyboard and mouse, xclip for the X clipboard.

Every wait is bounded; nothing here touches the user's display or settings."""

import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

TWIPS_PER_PIXEL = 15
MAIN_CLIENT_HEIGHT_TWIPS = 6735  # the main window below its menu bar
STATUS_BAR_HEIGHT_TWIPS = 420  # the status line under the client area

# The sheet inside the main window's client area, in pixels: its place, its
# frame, the header column and row, and the size of a data cell.
SHEET_LEFT, SHEET_TOP, SHEET_FRAME = 8, 48, 1
HEADER_WIDTH, HEADER_HEIGHT = 64, 16
CELL_WIDTH, CELL_HEIGHT = 40, 16

TOOLS = ("Xvfb", "xdotool", "xclip")
SKIPPED = 77  # CTest's skip code for this test (SKIP_RETURN_CODE)


def pixels(twips):
    return round(twips / TWIPS_PER_PIXEL)


def centre(left, top, width, height):
    """The centre of a control placed in twips, in pixels of its window."""
    return pixels(left + width / 2), pixels(top + height / 2)


# Controls clicked from outside: the start button of the main window's client
# area, and the dialogs' controls, each in its own window.
START_BUTTON = centre(240, 120, 1335, 492)
DECIMAL_COMMA = centre(480, 480, 1455, 195)
DECIMAL_OK = centre(600, 840, 975, 375)
LINE_FEED_OK = centre(1080, 1800, 1092, 372)
COM_PORT_BOX = centre(1440, 840, 1572, 300)
COMMUNICATION_OK = centre(1080, 1440, 972, 372)


class DriverError(Exception):
    pass


def wait_until(what, check, timeout=10.0, interval=0.05):
    """Polls check() until it gives something true, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise DriverError(f"gave up after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def drive(description, work):
    """A driver's entry: the program and the instrument from --talm and --instrument,
    then work(session) in a fresh session; the exit status."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--talm", required=True)
    parser.add_argument("--instrument", required=True)
    args = parser.parse_args()
    return run_session(args.talm, args.instrument, work)


def run_session(talm, instrument, work):
    """Runs work(session) in a fresh session; the exit status of the whole.
    A failure keeps the session's folder, with its log and a screenshot."""
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"skipped, missing: {' '.join(missing)}; scripts/setup.sh installs them", file=sys.stderr)
        return SKIPPED
    folder = tempfile.mkdtemp(prefix="talm-session-")
    passed = False
    try:
        with Session(folder, talm, instrument) as session:
            try:
                work(session)
                passed = True
            except Exception:  # reported with what the screen showed
                traceback.print_exc()
                if shutil.which("import"):
                    try:
                        session.screenshot("root", os.path.join(folder, "failure.png"))
                    except Exception as shot_error:  # the failure above is what matters
                        print(f"no screenshot: {shot_error}", file=sys.stderr)
    finally:
        if passed:
            shutil.rmtree(folder)
        else:
            print(f"kept for a look: {folder} (session.log, failure.png)", file=sys.stderr)
    return 0 if passed else 1


class Instrument:
    """The simulated instrument; its first output line is the device to open."""

    def __init__(self, executable, args, log):
        self.process = subprocess.Popen([executable, *map(str, args)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=log, text=True)
        self.device = self._line("its device path", 10)

    def _line(self, what, timeout):
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        line = self.process.stdout.readline() if ready else ""
        if not line:
            raise DriverError(f"the instrument gave no {what} within {timeout:g} s")
        return line.strip()

    def wait_sent(self, count, timeout=20):
        """Until the instrument has written its last record to the line."""
        line = self._line(f'"sent {count}"', timeout)
        if line != f"sent {count}":
            raise DriverError(f'the instrument said "{line}" instead of "sent {count}"')

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("stop\n")
                self.process.stdin.flush()
                self.process.wait(5)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait(5)


class Session:
    """A private X server and the processes started in it; close() ends them all."""

    def __init__(self, folder, talm, instrument):
        self.folder = folder
        self.talm = os.path.abspath(talm)
        self.instrument_executable = os.path.abspath(instrument)
        self.config = os.path.join(folder, "config")
        self.state = os.path.join(folder, "state")
        runtime = os.path.join(folder, "runtime")
        os.makedirs(self.config, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self._log = open(os.path.join(folder, "session.log"), "w")
        self._processes = []
        self._instruments = []
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM",
                                   "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                   "SESSION_MANAGER")}
        self.env.update({"XDG_CONFIG_HOME": self.config, "XDG_STATE_HOME": self.state, "XDG_RUNTIME_DIR": runtime,
                         "QT_QPA_PLATFORM": "xcb",
                         "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        self._start_x_server()
        self.program = None

    def _start_x_server(self):
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                   "-nolisten", "tcp"], pass_fds=[write_end], stdout=self._log, stderr=self._log)
        self._processes.append(server)
        os.close(write_end)
        # The server writes the number and the line end apart, and ends if the pipe closes between them.
        answer = b""
        deadline = time.monotonic() + 20
        while not answer.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 64) if ready else b""
            if not chunk:
                break
            answer += chunk
        os.close(read_end)
        number = answer.decode().strip()
        if not answer.endswith(b"\n") or not number.isdigit():
            raise DriverError("the X server did not start within 20 s")
        self.env["DISPLAY"] = ":" + number

    def close(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
        for instrument in self._instruments:
            instrument.stop()
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)
        self._log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # The processes under test.

    def start_instrument(self, *args):
        instrument = Instrument(self.instrument_executable, args, self._log)
        self._instruments.append(instrument)
        return instrument

    @property
    def settings_file(self):
        return os.path.join(self.config, "KAV-2.ini")

    def store_port(self, device):
        """Settings as the program would find them after an earlier run on this port."""
        with open(self.settings_file, "w", encoding="utf-8") as file:
            file.write(f"[Startup]\nComport={device}\n")

    def start_program(self):
        self.program = subprocess.Popen([self.talm], cwd=self.folder, env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=self._log)
        return self.window("TALM-3")

    def terminals_held(self):
        """The terminal devices the program has open now."""
        held = set()
        folder = f"/proc/{self.program.pid}/fd"
        for fd in os.listdir(folder):
            try:
                target = os.readlink(os.path.join(folder, fd))
            except OSError:  # closed meanwhile
                continue
            if target.startswith(("/dev/tty", "/dev/pts/", "/dev/serial/")):
                held.add(target)
        return held

    def start_communication(self, main, device):
        """Communication Start, which must open device and nothing else: the
        program is ended at once if it holds any other terminal, which may be
        a real serial line of this machine."""
        self.click(main, self.client_point(main, START_BUTTON))

        def opened():
            foreign = self.terminals_held() - {device}
            if foreign:
                self.program.kill()
                raise DriverError(f"the program opened {', '.join(sorted(foreign))} instead of {device}")
            return device in self.terminals_held()
        wait_until(f"the program to open {device}", opened, timeout=5)

    def exit_through_menu(self, main):
        """Alt+F, then Exit, the item below Save."""
        windows = len(self.program_windows())
        self.keys(main, "alt+f")
        wait_until("the File menu", lambda: len(self.program_windows()) > windows)
        self.press("Down", "Return")
        return self.wait_program_end()

    def save(self, main, path):
        """Ctrl+S, the path typed into the file dialog, Enter; until the file is there."""
        self.keys(main, "ctrl+s")
        dialog = self.window("Save")
        self.type(dialog, path)
        self.keys(dialog, "Return")
        wait_until("the saved file", lambda: os.path.exists(path))
        self.wait_hidden("Save")

    def wait_program_end(self, timeout=15):
        try:
            return self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            raise DriverError(f"the program did not end within {timeout} s") from None

    # Windows, keyboard and mouse.

    def xdotool(self, *args, timeout=10):
        try:
            result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True,
                                    timeout=timeout)
        except subprocess.TimeoutExpired:
            raise DriverError(f"xdotool {' '.join(map(str, args))} took more than {timeout} s") from None
        return result.stdout.split()

    def visible_windows(self, title):
        return self.xdotool("search", "--onlyvisible", "--name", f"^{title}$")

    def window(self, title, timeout=20):
        """The window with this caption, once it is shown."""
        found = self.xdotool("search", "--sync", "--onlyvisible", "--name", f"^{title}$", timeout=timeout)
        if not found:
            raise DriverError(f'no window "{title}"')
        return found[0]

    def wait_hidden(self, title, timeout=10):
        wait_until(f'the window "{title}" to close', lambda: not self.visible_windows(title), timeout)

    def program_windows(self):
        return self.xdotool("search", "--onlyvisible", "--pid", self.program.pid)

    def geometry(self, window):
        values = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", window))
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def keys(self, window, *keys):
        """Keys pressed with the keyboard focus on this window."""
        self.xdotool("windowfocus", "--sync", window)
        self.press(*keys)

    def press(self, *keys):
        """Keys pressed wherever the keyboard goes now, such as into an open menu."""
        self.xdotool("key", "--delay", 30, *keys)

    def type(self, window, text):
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("type", "--delay", 15, text)

    def click(self, window, point):
        self.xdotool("mousemove", "--window", window, *point, "click", 1)

    def drag(self, window, start, end):
        middle = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
        self.xdotool("mousemove", "--window", window, *start, "mousedown", 1,
                     "mousemove", "--window", window, *middle,
                     "mousemove", "--window", window, *end, "mouseup", 1)

    def screenshot(self, window, path):
        subprocess.run(["import", "-window", str(window), "-strip", path], env=self.env, check=True, timeout=20)

    def settled_screenshot(self, window, path, timeout=10):
        """A screenshot taken once two in a row are the same: the window has drawn all it had to."""
        last = [None]

        def same_as_last():
            self.screenshot(window, path)
            with open(path, "rb") as file:
                shot = file.read()
            settled, last[0] = shot == last[0], shot
            return settled

        wait_until(f"{path} to settle", same_as_last, timeout, interval=0.2)

    # The main window's layout, as seen from outside.

    def client_point(self, window, point):
        """A point of the main window's client area, in pixels of the whole window."""
        menu_bar = self.geometry(window)[3] - pixels(MAIN_CLIENT_HEIGHT_TWIPS) - pixels(STATUS_BAR_HEIGHT_TWIPS)
        return point[0], point[1] + menu_bar

    def cell_point(self, window, row, col):
        """The centre of a sheet cell, while the sheet shows its top left corner."""
        x = SHEET_LEFT + SHEET_FRAME + HEADER_WIDTH + (col - 1) * CELL_WIDTH + CELL_WIDTH // 2
        y = SHEET_TOP + SHEET_FRAME + HEADER_HEIGHT + (row - 1) * CELL_HEIGHT + CELL_HEIGHT // 2
        return self.client_point(window, (x, y))

    # The X clipboard.

    def clipboard(self):
        """The clipboard's text as bytes, or None while nobody offers one."""
        try:
            result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, capture_output=True,
                                    timeout=10)
        except subprocess.TimeoutExpired:
            raise DriverError("the clipboard's owner did not answer within 10 s") from None
        return result.stdout if result.returncode == 0 else None

    def offer_clipboard(self, data):
        """Puts these bytes on the clipboard, as another program would."""
        owner = subprocess.Popen(["xclip", "-i", "-quiet", "-selection", "clipboard"], env=self.env,
                                 stdin=subprocess.PIPE, stdout=self._log, stderr=self._log)
        self._processes.append(owner)
        owner.stdin.write(data)
        owner.stdin.close()
        wait_until("xclip to own the clipboard", lambda: self.clipboard() == data)
