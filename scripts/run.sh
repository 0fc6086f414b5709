#!/usr/bin/env bash
# Main job: builds Quorvel (Release), installs the VST3 bundle into ~/.vst3 and loads the installed
# bundle in the project's headless VST3 host, which prints what a DAW sees. Without arguments the
# host then plays a phrase from the factory preset "Arcade Organ", writes it to a WAV file and
# writes a screenshot of the plug-in's window;
# arguments go to the host instead (e.g. --play <audio file> --out <file.wav>).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$root/build/release}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF
cmake --build "$build" --target Quorvel_VST3 quorvel-host -j "$(nproc)"

bundle="$build/Quorvel_artefacts/Release/VST3/Quorvel.vst3"
install_dir="$HOME/.vst3"
mkdir -p "$install_dir"
rm -rf "$install_dir/Quorvel.vst3"
cp -R "$bundle" "$install_dir/"
echo "Installed $install_dir/Quorvel.vst3"

if [ $# -eq 0 ]; then
    content="${QUORVEL_CONTENT_DIR:-$HOME/.config/Application Support/Velmira/Quorvel}"
    set -- --preset "$content/Factory Presets/Arcade Organ.quorvel" --out "$build/quorvel-play.wav" \
        --screenshot "$build/quorvel-editor.png"
fi

# The screenshot needs a display: the one there is, or a private Xvfb.
if [ -n "${DISPLAY:-}" ]; then
    "$build/quorvel-host" "$install_dir/Quorvel.vst3" "$@"
else
    "$root/scripts/with-display.sh" "$build/quorvel-host" "$install_dir/Quorvel.vst3" "$@"
fi
