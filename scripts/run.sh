#!/usr/bin/env bash
# Installs what is missing, builds, registers the engine libraries for the current user and starts
# the conjugator; its File > Open finds the shipped language extensions in samples/.
# "run.sh constructor" starts the extension constructor instead.
set -euo pipefail
program=freeparlan
case "${1:-}" in
    "") ;;
    constructor) program=parlan6qpm ;;
    *) echo "usage: $0 [constructor]" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/install-deps.sh
mapfile -t cache < <(bash scripts/compiler-cache.sh)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLAN_BUILD_TESTS=OFF \
    -DPARLAN_BUILD_BENCH=OFF "${cache[@]}"
cmake --build build -j "$(nproc)"
build/bin/parlanreg build/bin/lexmon5xml.so build/bin/lexmon5qpm.so
# The file dialog opens where the command was given; start it beside the samples.
cd samples
exec "../build/bin/$program"
