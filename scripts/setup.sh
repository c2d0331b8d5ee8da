#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages) when missing,
# then configures and builds into build/. Packages named as arguments are
# installed too, for a script that needs more (scripts/screenshots.sh).
# SETUP_TARGET names the one target to build, for a script that needs no more
# (scripts/run.sh builds only the program).
set -euo pipefail
cd "$(dirname "$0")/.."

# The MQTT client library, with TLS, publishes readings; the broker, its clients and
# openssl serve the publishing tests.
# clang and its runtime libraries build the sanitized tests and the fuzz targets (scripts/test.sh, scripts/fuzz.sh).
packages=(cmake g++ ninja-build qt6-base-dev qt6-serialport-dev xvfb xauth xdotool xclip python3
          fonts-liberation fonts-ipafont-gothic clang libclang-rt-14-dev
          libpaho-mqtt-dev libssl-dev mosquitto mosquitto-clients openssl "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build ${SETUP_TARGET:+--target "$SETUP_TARGET"}
