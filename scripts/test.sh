#!/usr/bin/env bash
# Installs what is missing, builds everything, runs every test suite, the style checks and the
# suite again under the sanitizers, then gives each fuzz target a short run.
# PARLAN_FUZZ_SECONDS sets that run's length (0 skips it); PARLAN_SANITIZE_RUN=0 skips the
# sanitized run. PARLAN_BUILD names the plain build's folder (default build);
# PARLAN_DEBUG_INFO=lines gives that build line tables only (gcc -g1) instead of full debug
# information, which is most of what writing and linking the test programs costs: .ci/run asks
# for both, with a folder of its own so that the build scripts/run.sh gives keeps full
# debug information.
#
# build/ is shared with scripts/run.sh, which switches the tests and benchmarks off, so they are
# switched on here by name; and a run that finds no test fails rather than passing empty.
# The sanitized build also holds the fuzz targets: both are clang builds with AddressSanitizer
# and UBSan, so the libraries are compiled once for the two.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/install-deps.sh

jobs=$(nproc)
build=${PARLAN_BUILD:-build}
mapfile -t cache < <(bash scripts/compiler-cache.sh)
flags=()
case "${PARLAN_DEBUG_INFO:-full}" in
    full) ;;
    lines) flags=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
                  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG") ;;
    *) echo "test.sh: PARLAN_DEBUG_INFO is full or lines" >&2; exit 2 ;;
esac
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLAN_BUILD_TESTS=ON \
    -DPARLAN_BUILD_BENCH=ON "${flags[@]}" "${cache[@]}"
cmake --build "$build" -j "$jobs"
# Tests never touch the user's registry: each one makes its own, and this is the fallback.
export PARLAN_REGISTRY_DIR
PARLAN_REGISTRY_DIR=$(mktemp -d)
trap 'rm -rf "$PARLAN_REGISTRY_DIR"' EXIT
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
# Format and clang-tidy over the whole tree; any finding fails the run.
bash scripts/check-style.sh --build "$build" --jobs "$jobs"
# The whole suite again, built with AddressSanitizer and UBSan; any report fails the run.
fuzz_seconds=${PARLAN_FUZZ_SECONDS:-15}
if [[ "${PARLAN_SANITIZE_RUN:-1}" != 0 ]]; then
    export PARLAN_SANITIZE_BUILD=${PARLAN_SANITIZE_BUILD:-build-sanitize}
    if [[ "$fuzz_seconds" != 0 ]]; then
        PARLAN_SANITIZE_FUZZ=1 bash scripts/sanitize.sh
        export PARLAN_FUZZ_BUILD=${PARLAN_FUZZ_BUILD:-$PARLAN_SANITIZE_BUILD}
    else
        bash scripts/sanitize.sh
    fi
fi

if [[ "$fuzz_seconds" != 0 ]]; then
    bash scripts/fuzz.sh "$fuzz_seconds"
fi
