#!/usr/bin/env bash
# Regenerates the user guide's screenshots in docs/: the main window with
# readings from the simulated instrument, the three option dialogs and the trend window, taken in
# a private X server. Needs ImageMagick's import, which it installs if missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh imagemagick
python3 tests/e2e/screenshots.py --talm build/talm --instrument build/tools/talm-instrument --out docs
