#!/usr/bin/env bash
# Sets up, builds and runs every test through CTest. Window tests run on Qt's
# offscreen platform; the end-to-end test starts its own X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd build
ctest --output-on-failure --timeout 300 -j2
