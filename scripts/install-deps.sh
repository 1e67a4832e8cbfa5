#!/usr/bin/env bash
# The one place that lists the Debian packages this project needs to build, test and run.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git ccache
    clang libclang-rt-14-dev clang-format clang-tidy lld
    libgtest-dev libgmock-dev libbenchmark-dev
    libicu-dev libxml2-dev zlib1g-dev libjpeg62-turbo-dev libgif-dev
    libgsf-1-dev libgsf-bin python3 python3-olefile
    qt6-base-dev qt6-webengine-dev
    xvfb xauth dbus at-spi2-core
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
