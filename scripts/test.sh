#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh              the normal build, in build/
#   scripts/test.sh --sanitize   with address and undefined-behaviour sanitizers, in build-asan/
#   scripts/test.sh --sanitize-clang
#                                the same sanitizers built with clang++, in build-asan-clang/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=build
flags=()
case "${1:-}" in
"") ;;
--sanitize)
    build=build-asan
    flags+=(-DURBANO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
    ;;
--sanitize-clang)
    # clang's checks differ from gcc's (pointer overflow, for one).
    build=build-asan-clang
    flags+=(-DURBANO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++)
    ;;
*)
    echo "usage: scripts/test.sh [--sanitize | --sanitize-clang]" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
