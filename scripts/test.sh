#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch, runs every test suite, the style
# checks and the suite again under the sanitizers, then gives each fuzz target a short run.
# PARLAN_FUZZ_SECONDS sets that run's length (0 skips it); PARLAN_SANITIZE_RUN=0 skips the
# sanitized run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
# Tests never touch the user's registry: each one makes its own, and this is the fallback.
export PARLAN_REGISTRY_DIR
PARLAN_REGISTRY_DIR=$(mktemp -d)
trap 'rm -rf "$PARLAN_REGISTRY_DIR"' EXIT
ctest --test-dir build --output-on-failure -j "$jobs"
# Format and clang-tidy over the whole tree; any finding fails the run.
bash scripts/check-style.sh --build build --jobs "$jobs"
# The whole suite again, built with AddressSanitizer and UBSan; any report fails the run.
if [[ "${PARLAN_SANITIZE_RUN:-1}" != 0 ]]; then
    bash scripts/sanitize.sh
fi

fuzz_seconds=${PARLAN_FUZZ_SECONDS:-15}
if [[ "$fuzz_seconds" != 0 ]]; then
    bash scripts/fuzz.sh "$fuzz_seconds"
fi
