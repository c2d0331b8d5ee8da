#!/usr/bin/env bash
# Sets up, builds the program (not the tests nor the benchmark) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Without a display Qt would abort with a page of advice; one line says it.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run: no display; start it on a desktop, or under xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
[ -x build/talm ] || echo "run: building the program into build/ first; the first build takes a few minutes." >&2
SETUP_TARGET=talm scripts/setup.sh
exec build/talm
