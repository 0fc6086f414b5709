#!/usr/bin/env bash
# Installs the Debian packages Quorvel builds and tests with, only those that are missing: the editor's
# text is drawn in DejaVu Sans so that it looks the same on every machine, and the window tests run
# under Xvfb with a small window manager, taking their screenshots through ImageMagick and moving
# the pointer through the X server's test extension (libXtst). clang-format checks the format of the
# sources git tracks.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache patch clang-format git
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev
    libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev
    libasound2-dev libcurl4-openssl-dev
    libhwy-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core
    xvfb xauth openbox imagemagick libxtst6
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
