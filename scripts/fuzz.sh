#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for the given number of seconds
# (default 60), starting from its seed corpus under fuzz/corpus/<target>.
# PARLAN_FUZZ_BUILD names the build folder (default build-fuzz). A folder already configured with
# the fuzz targets (such as the sanitized build of scripts/test.sh) is used as it is, and only
# the fuzz targets are built in it; any other is configured for the fuzz targets alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${1:-60}
shift || true

fuzz_build=${PARLAN_FUZZ_BUILD:-build-fuzz}
if ! grep -qx 'PARLAN_FUZZ:BOOL=ON' "$fuzz_build/CMakeCache.txt" 2>/dev/null; then
    mapfile -t cache < <(bash scripts/compiler-cache.sh)
    cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
        -DPARLAN_FUZZ=ON -DPARLAN_BUILD_TESTS=OFF -DPARLAN_BUILD_BENCH=OFF \
        -DPARLAN_BUILD_PROGRAMS=OFF "${cache[@]}" >/dev/null
fi
cmake --build "$fuzz_build" -j "$(nproc)" --target parlan_fuzz_targets

targets=("$@")
if ((${#targets[@]} == 0)); then
    mapfile -t targets < <(find "$fuzz_build/bin" -maxdepth 1 -type f -executable -name 'fuzz_*' -printf '%f\n' | sort)
fi
export PARLAN_REGISTRY_DIR
PARLAN_REGISTRY_DIR=$(mktemp -d)
for t in "${targets[@]}"; do
    corpus=$(mktemp -d)
    seeds=fuzz/corpus/${t}
    [[ -d "$seeds" ]] && cp -r "$seeds"/. "$corpus"/
    echo "== $t for ${seconds}s"
    "$fuzz_build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
    rm -rf "$corpus"
done
rm -rf "$PARLAN_REGISTRY_DIR"
