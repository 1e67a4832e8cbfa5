#!/usr/bin/env bash
# Installs what is missing, builds, registers the engine libraries for the current user and starts
# the conjugator. Until the desktop program is built it lists what the engines report instead.
set -euo pipefail
# Files named on the command line are taken relative to where the command was given.
args=()
for a in "$@"; do
    [[ -e "$a" ]] && a=$(realpath "$a")
    args+=("$a")
done
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLAN_BUILD_TESTS=OFF \
    -DPARLAN_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"
build/bin/parlanreg build/bin/lexmon5xml.so build/bin/lexmon5qpm.so

if [[ -x build/bin/freeparlan ]]; then
    exec build/bin/freeparlan "${args[@]}"
fi
exec build/bin/lexmon-probe "${args[@]}"
