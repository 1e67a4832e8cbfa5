#!/usr/bin/env bash
# The conjugation-walk benchmark against a peer conjugator: the walk client over the generated
# 7,000-verb French-like definition and french-conjugator (Debian's verbiste) over 7,000 of its
# own verbs, then the walk client over a definition converted from verbiste's French data
# (bench/verbiste_definition.h) and french-conjugator over the same verbs, each as a whole
# process, then the in-process figures; ends with two lines giving the ratios ours/peer of wall
# time and of peak memory, for the generated and for the real data.
#
#   bash bench/walk.sh [bench_walk arguments...]
#
# PARLAN_WALK_BUILD names the build folder (default: build). verbiste is installed with apt-get
# when it is missing and this runs as root; without it the peer is skipped and no ratio printed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PARLAN_WALK_BUILD:-$here/build}

if [[ ! -x /usr/bin/french-conjugator ]]; then
    if [[ $(id -u) -eq 0 ]]; then
        echo "Installing verbiste (the peer conjugator)"
        export DEBIAN_FRONTEND=noninteractive
        if ! apt-get install -y -q --no-install-recommends verbiste >/dev/null 2>&1; then
            { apt-get update -q && apt-get install -y -q --no-install-recommends verbiste; } \
                >/dev/null 2>&1 || echo "walk.sh: verbiste could not be installed" >&2
        fi
    else
        echo "walk.sh: verbiste is missing and only root may install it" >&2
    fi
fi

if [[ ! -f $build/build.ninja ]]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j4 --target bench_walk walk_client lexmon5xml parlanreg

# A registry and home of the run's own: the engine is registered there, never for the user.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/parlan-walk-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{registry,config,data,home}
export PARLAN_REGISTRY_DIR=$scratch/registry XDG_CONFIG_HOME=$scratch/config \
    XDG_DATA_HOME=$scratch/data HOME=$scratch/home
"$build/bin/parlanreg" "$build/bin/lexmon5xml.so" >/dev/null

"$build/bin/bench_walk" --benchmark_out="$scratch/walk.json" --benchmark_out_format=json "$@"

python3 - "$scratch/walk.json" <<'EOF'
import json, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]

def find(name):
    """The run of that benchmark: the mean when repetitions were asked for."""
    mine = [r for r in runs if r["name"] == name or r["name"].startswith(name + "/")]
    means = [r for r in mine if r.get("aggregate_name") == "mean"]
    return (means or mine or [None])[0]

def ratio(label, walk, peer):
    """One line: ours/peer of wall time and of peak memory, or why there is none."""
    for side, run in (("walk", walk), ("peer", peer)):
        if run is None:
            return f"walk.sh: {label}: no {side} run (filtered out?): no ratio"
        if run.get("error_occurred"):
            return f"walk.sh: {label}: {side} not measured ({run.get('error_message')}): no ratio"
    counts = {int(walk["verbs"]), int(peer["verbs"])}
    verbs = " and ".join(str(c) for c in sorted(counts))
    wall = walk["wall_ms"] / peer["wall_ms"]
    rss = walk["peak_rss_MB"] / peer["peak_rss_MB"]
    return (f"{label}: ours/peer over {verbs} verbs: wall {walk['wall_ms']:.0f} ms / "
            f"{peer['wall_ms']:.0f} ms = {wall:.2f}x, peak RSS {walk['peak_rss_MB']:.1f} MB / "
            f"{peer['peak_rss_MB']:.1f} MB = {rss:.2f}x (target: wall 0.50x or less)")

print(ratio("generated", find("BM_WalkProcess"), find("BM_PeerProcess")))
print(ratio("real data", find("BM_RealWalkProcess"), find("BM_RealPeerProcess")))
EOF
