#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with, when missing.
set -euo pipefail

# clang and its sanitizer run time build the tests a second time under
# clang's checks (scripts/test.sh --sanitize-clang); Qt's tools package
# brings the interface of Qt Designer's widget plugins.
packages=(cmake ninja-build g++ qt6-base-dev fonts-liberation fontconfig
          libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev
          clang libclang-rt-14-dev qt6-tools-dev
          xvfb xauth)
# xvfb: the test of the whole program runs it on a virtual X display.

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
