#!/usr/bin/env bash
# Installs what is missing, builds and starts the program (build/bin/ovrena)
# with build/bin as its working folder, so the open dialog starts beside the
# sample schematics in examples/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --parallel "$(nproc)" --target ovrena
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: the program needs a desktop (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
    echo "Without windows, the road of a conversion runs as a test: scripts/test.sh" >&2
    exit 1
fi

cd build/bin
exec ./ovrena
