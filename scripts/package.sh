#!/usr/bin/env bash
# Builds the Debian package talm_<version>_amd64.deb in build-package/ (a
# Release build installed under /usr, apart from build/), with Debian's
# hardening flags, and prints its path. Installs what the build needs when
# missing. scripts/package-check.sh checks the package.
set -euo pipefail
cd "$(dirname "$0")/.."

# The publishing library (with TLS) is linked into the programs too.
packages=(cmake g++ ninja-build qt6-base-dev qt6-serialport-dev libpaho-mqtt-dev libssl-dev dpkg-dev file)
scripts/install-missing.sh "${packages[@]}"

build="build-package"
# The dates inside the package are the last commit's, so a rebuild gives the same package.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
      -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" --target talm_packaged
rm -f "$build"/talm_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/talm_*.deb
