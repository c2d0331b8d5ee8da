#!/usr/bin/env bash
# Sets up, builds and runs the benchmark (bench/) on Qt's offscreen platform,
# with settings, readings logs and runtime files in a temporary folder, never the user's own.
# Arguments go to the benchmark: scripts/bench.sh --help.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/config" "$scratch/state" "$scratch/runtime"
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state" \
  XDG_RUNTIME_DIR="$scratch/runtime" \
  build/bench/talm-bench "$@"
