#!/usr/bin/env bash
# Style checks: clang-format over every tracked C/C++ file, then clang-tidy (.clang-tidy, where
# every finding is an error) over every translation unit of the build's compile database.
# Exits non-zero on any finding.
#
#   scripts/check-style.sh [--build DIR] [--jobs N] [--changed BASE] [--format-only | --tidy-only]
#
# --build    build folder whose compile_commands.json is used (default: build)
# --jobs     parallel clang-tidy processes (default: nproc)
# --changed  only files changed since the commit BASE (working tree included), and for a changed
#            header the translation units that include it; the default is the whole tree, which
#            is what CI runs.
# Fuzz targets are built only with PARLAN_FUZZ, so they are format-checked but not in the
# database; generated sources in the build folder are never checked.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

build=build
jobs=$(nproc)
base=
do_format=1
do_tidy=1
while (($#)); do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --changed) base=$2; shift 2 ;;
        --format-only) do_tidy=0; shift ;;
        --tidy-only) do_format=0; shift ;;
        *) echo "check-style.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
clang_format=${CLANG_FORMAT:-clang-format}
clang_tidy=${CLANG_TIDY:-clang-tidy}

if [[ -n "$base" ]]; then
    mapfile -t sources < <(git diff --name-only --diff-filter=d "$base" -- '*.c' '*.cpp' '*.h')
else
    mapfile -t sources < <(git ls-files -- '*.c' '*.cpp' '*.h')
fi

status=0

if ((do_format && ${#sources[@]})); then
    echo "== clang-format: ${#sources[@]} files"
    # One process per file so that the report names each offending file once.
    if ! printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P "$jobs" sh -c \
        '"$0" --dry-run --Werror "$1" >/dev/null 2>&1 || { echo "not formatted: $1"; exit 1; }' \
        "$clang_format"; then
        echo "Fix with: clang-format -i FILE..." >&2
        status=1
    fi
fi

if ((do_tidy)); then
    database=$build/compile_commands.json
    if [[ ! -f "$database" ]]; then
        echo "check-style.sh: no $database; configure the build first" >&2
        exit 2
    fi
    # Translation units: tracked files that the database compiles, each once (engine/common is
    # compiled for both engines; clang-tidy runs every command it finds for a file anyway).
    mapfile -t units < <(python3 - "$database" "$here" <<'EOF'
import json, os, subprocess, sys
database, root = sys.argv[1], sys.argv[2]
tracked = set(subprocess.run(["git", "ls-files", "--", "*.c", "*.cpp"], capture_output=True,
                             text=True, check=True).stdout.split())
seen = set()
for entry in json.load(open(database)):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if path in tracked and path not in seen:
        seen.add(path)
        print(path)
EOF
    )
    if [[ -n "$base" ]]; then
        # A changed source is checked itself; a changed header through every unit naming it
        # (includes name their library from the repository root).
        declare -A wanted=()
        for f in "${sources[@]}"; do
            case "$f" in
                *.h) for u in "${units[@]}"; do
                         grep -qF "\"$f\"" "$u" && wanted[$u]=1
                     done ;;
                *) wanted[$f]=1 ;;
            esac
        done
        selected=()
        for u in "${units[@]}"; do [[ -n "${wanted[$u]:-}" ]] && selected+=("$u"); done
        units=("${selected[@]}")
    fi
    if ((${#units[@]})); then
        echo "== clang-tidy: ${#units[@]} translation units, $jobs jobs"
        start=$SECONDS
        if ! printf '%s\0' "${units[@]}" | xargs -0 -n 1 -P "$jobs" sh -c \
            'out=$("$0" -p "$1" --quiet "$2" 2>&1) ||
             { printf "%s\n" "$out" | grep -Ev "^[0-9]+ (warning|error)s? .*generated\.$"; exit 1; }' \
            "$clang_tidy" "$build"; then
            status=1
        fi
        echo "clang-tidy took $((SECONDS - start)) s"
    fi
fi

exit "$status"
