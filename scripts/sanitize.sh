#!/usr/bin/env bash
# Builds every target with clang's AddressSanitizer and UndefinedBehaviorSanitizer in a folder of
# its own and runs the whole test suite there; any report fails the run.
# PARLAN_SANITIZE_FUZZ=1 builds the fuzz targets into the same folder (scripts/fuzz.sh then runs
# them from it), so the libraries the two share are compiled once.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

build=${PARLAN_SANITIZE_BUILD:-build-sanitize}
fuzz=OFF
[[ "${PARLAN_SANITIZE_FUZZ:-0}" != 0 ]] && fuzz=ON
jobs=$(nproc)
mapfile -t cache < <(bash scripts/compiler-cache.sh)
# A report names file and line; the line tables are all it needs, and full debug information
# would make every object and test program several times larger to write and link.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    -DPARLAN_SANITIZE=ON -DPARLAN_FUZZ="$fuzz" -DPARLAN_BUILD_TESTS=ON -DPARLAN_BUILD_BENCH=OFF \
    -DPARLAN_BUILD_PROGRAMS=ON "${cache[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
export PARLAN_REGISTRY_DIR
PARLAN_REGISTRY_DIR=$(mktemp -d)
trap 'rm -rf "$PARLAN_REGISTRY_DIR"' EXIT
# Any report fails its test. Chromium inside Qt WebEngine frees some objects through a base of
# another size, which the sanitizer's sized-delete check takes for a mismatch; that library is
# not ours and is not instrumented, so that one check is off. Leaks of libraries that keep
# allocations for the life of the process are listed in tests/sanitizers/lsan.supp.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:new_delete_type_mismatch=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
