#!/usr/bin/env bash
# The editor's idle cost before and after a change: builds qv_bench_editor_idle from this tree and,
# from the commit given, a second binary of the same benchmark source over that commit's editor,
# then runs this tree's with --before the other, which prints the two side by side.
#
#     scripts/bench-editor-idle.sh <baseline commit>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
baseline="${1:?usage: $0 <baseline commit>}"
jobs="${QUORVEL_JOBS:-8}"
build="$root/build/release"
old="$root/build/editor-idle-baseline"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=ON
cmake --build "$build" -j "$jobs" --target qv_bench_editor_idle

# The baseline's sources with this tree's benchmark: the same measurement over the old editor.
# Unpacked again only for another commit, so that a second run rebuilds nothing.
commit="$(git -C "$root" rev-parse "$baseline^{commit}")"
if [ "$(cat "$old/commit" 2>/dev/null)" != "$commit" ]; then
    rm -rf "$old/src"
    mkdir -p "$old/src"
    git -C "$root" archive "$commit" | tar -x -C "$old/src"
    echo "$commit" > "$old/commit"
fi
cmp -s "$root/bench/editor_idle.cpp" "$old/src/bench/editor_idle.cpp" || cp "$root/bench/editor_idle.cpp" "$old/src/bench/"
cmake -S "$old/src" -B "$old/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=ON
cmake --build "$old/build" -j "$jobs" --target qv_bench_editor_idle

DISPLAY=":none" "$build/qv_bench_editor_idle" --before "$old/build/qv_bench_editor_idle"
