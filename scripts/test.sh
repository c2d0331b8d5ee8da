#!/usr/bin/env bash
# Sets up, builds and runs every test through CTest. Window tests run on Qt's
# offscreen platform; the end-to-end test starts its own X server. Then the
# same tests and the fuzz targets' corpora again, built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/. Last, the
# Debian package is built and checked.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
(cd build && ctest --output-on-failure --timeout 300 -j2)

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_COMPILER=clang++ \
      -DTALM_SANITIZE=ON -DTALM_FUZZ=ON >/dev/null
cmake --build build-sanitize
cd build-sanitize
ctest --output-on-failure --timeout 300 -j2

# The Debian package, built apart in build-package/: its contents, lintian, then installed into
# this machine, run from /usr/bin, started under Xvfb and removed (scripts/package-check.sh).
cd ..
scripts/package.sh
scripts/package-check.sh
