#!/usr/bin/env bash
# Prints the CMake arguments that put ccache in front of the compilers, one a line, when ccache
# is installed; nothing otherwise. A build folder configured again keeps the launcher it was
# first given, and a second clone or a folder made afresh compiles from the cache.
set -euo pipefail
if command -v ccache >/dev/null 2>&1; then
    printf '%s\n' -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
