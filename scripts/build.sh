#!/usr/bin/env bash
# Configures and builds Numora. Usage: scripts/build.sh [BUILD_DIR [cmake options...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true
# Build messages go to stderr, so that what the program prints afterwards can
# be piped on its own.
cmake -S "$root" -B "$build" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" >&2
