#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages) when missing,
# then configures and builds into build/. Packages named as arguments are
# installed too, for a script that needs more (scripts/screenshots.sh).
# SETUP_TARGET names the targets to build, separated by blanks, for a script
# that needs no more (scripts/run.sh builds only the program).
set -euo pipefail
cd "$(dirname "$0")/.."

# The MQTT client library, with TLS, publishes readings; the broker, its clients and
# openssl serve the publishing tests.
# clang and its runtime libraries build the sanitized tests and the fuzz targets (scripts/test.sh, scripts/fuzz.sh).
# dpkg-dev, file, lintian, appstream, man-db and debootstrap build and check the Debian package
# (scripts/package.sh, scripts/package-check.sh).
packages=(cmake g++ ninja-build qt6-base-dev qt6-serialport-dev xvfb xauth xdotool xclip python3
          fonts-liberation fonts-ipafont-gothic clang libclang-rt-14-dev
          dpkg-dev file lintian appstream man-db debootstrap
          libpaho-mqtt-dev libssl-dev mosquitto mosquitto-clients openssl "$@")
scripts/install-missing.sh "${packages[@]}"

# A compiler cache, where the machine has one, makes a rebuild after a pull quick.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# shellcheck disable=SC2086 # one word a target
cmake --build build ${SETUP_TARGET:+--target $SETUP_TARGET}
