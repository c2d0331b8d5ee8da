#!/usr/bin/env bash
# Tries the program without an instrument: builds if needed, starts the
# simulated instrument on a pseudo-terminal and starts the program with a demo
# profile whose Com Port already names that line. Press "Communication Start"
# and watch the readings fill the sheet.
#
# The demo keeps its settings and readings logs in a folder of its own, never in
# the user's, and stops the simulated instrument when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display; run it on a desktop, or under xvfb-run -a" >&2
  exit 1
fi
# Only what the demo runs: the tests and the benchmark are not built for it.
[ -x build/talm ] && [ -x build/tools/talm-instrument ] \
  || echo "demo: building the program and the simulated instrument first; the first build takes a few minutes." >&2
SETUP_TARGET="talm talm-instrument" scripts/setup.sh

profile="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/talm-demo"
mkdir -p "$profile"

# Five readings a second, without end; sending pauses while the port is closed.
exec 3< <(exec build/tools/talm-instrument --count 0 --rate 5 --unit V </dev/null)
instrument=$!
trap 'kill "$instrument" 2>/dev/null || true' EXIT
trap 'exit 1' INT TERM HUP
if ! read -r -t 10 device <&3; then
  echo "demo: the simulated instrument did not start" >&2
  exit 1
fi

# The program reads its options from $XDG_CONFIG_HOME/KAV-2.ini; options the
# demo's earlier runs stored stay, the port is this run's line.
settings="$profile/KAV-2.ini"
if [ -f "$settings" ] && grep -q '^\[Startup\]$' "$settings"; then
  sed -i -e '/^Comport=/d' -e "/^\[Startup\]\$/a Comport=$device" "$settings"
else
  printf '[Startup]\nComport=%s\n' "$device" >"$settings"
fi

echo "The simulated instrument is on $device; the demo's settings are in $settings, its readings logs in $profile/state/talm."
echo "Press \"Communication Start\" to take readings; Configure holds the line feed and decimal point choices."
XDG_CONFIG_HOME="$profile" XDG_STATE_HOME="$profile/state" build/talm 3<&-
