#!/usr/bin/env bash
# Tests: checks the sources' format, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the unit
# tests and the host tests (which load the built VST3 bundle) through CTest; then builds the same
# tests optimised, without sanitizers, as the plug-in ships, and runs them all again. The sanitizers'
# slower timing hides some faults that only show at full speed, so both builds run.
# QUORVEL_BUILD_DIR and QUORVEL_RELEASE_BUILD_DIR choose other build folders; arguments go to both
# CTest runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$root/build/test}"
releaseBuild="${QUORVEL_RELEASE_BUILD_DIR:-$root/build/test-release}"

"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_TESTS=ON
cmake --build "$build" -j "$(nproc)"
cmake -S "$root" -B "$releaseBuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_SANITIZE=OFF -DQUORVEL_TESTS=ON
cmake --build "$releaseBuild" -j "$(nproc)"

# Tests that open no window must never reach an X server: JUCE falls back to ":0.0" when DISPLAY is
# unset, which may be a window test's private Xvfb that goes away mid-run. scripts/with-display.sh gives
# the window tests a display of their own.
export DISPLAY=":none"

status=0
(
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
) || status=1
ctest --test-dir "$releaseBuild" --output-on-failure -j "$(nproc)" "$@" || status=1
exit $status
