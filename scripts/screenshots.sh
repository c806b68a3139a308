#!/usr/bin/env bash
# Builds the end-to-end suite and runs it under Xvfb with a real X11 window system, saving a picture of
# every window it opens (login, main window, each menu item's window, report runs, drill-down) as PNG.
# Usage: scripts/screenshots.sh [output folder]   (default: build/screenshots); OPS_SCREEN=1024x768 for another screen
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OPS_BUILD_DIR:-$here/build}"
out="${1:-$build/screenshots}"
cmake --build "$build" --target test_e2e
rm -rf "$out"
mkdir -p "$out"
status=0
# the suite finds its fixtures and helper scripts through these, as under ctest
OPS_SOURCE_DIR="$here" OPS_BINARY_DIR="$build" OPS_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 ${OPS_SCREEN:-1280x800}x24" "$build/tests/e2e/test_e2e" --gtest_filter='DemoLogins/*' || status=$?
echo "$(ls "$out" | wc -l) pictures in $out; the suite ended with status $status"
exit "$status"
