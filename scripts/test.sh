#!/usr/bin/env bash
# Tests: builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the unit
# tests and the host tests (which load the built VST3 bundle) through CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$root/build/test}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_TESTS=ON
cmake --build "$build" -j "$(nproc)"

# Tests that open no window must never reach an X server: JUCE falls back to ":0.0" when DISPLAY is
# unset, which may be a window test's private Xvfb that goes away mid-run. scripts/with-display.sh gives
# the window tests a display of their own.
export DISPLAY=":none"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
