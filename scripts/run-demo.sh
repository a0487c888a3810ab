#!/usr/bin/env bash
# Builds the viewer and starts it in a folder holding the demo's own face
# images. With no display to open, runs it on a virtual one instead, saves a
# screenshot of its window, ends it and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

ensure_packages cmake g++ libgtest-dev freeglut3-dev libglu1-mesa-dev libpng-dev
build=${ORVALIS_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target orvalis-demo demo_images window-shot >/dev/null
build=$(cd "$build" && pwd)
viewer=$build/viewer/orvalis-demo
shot_tool=$build/tools/window-shot

# A display that is set but does not answer counts as none; the check gives up
# on its own within seconds.
if [ -n "${DISPLAY:-}" ] && timeout 10 "$shot_tool" --check; then
  cd "$build/demo-run"
  exec "$viewer"
fi

shot=$build/orvalis-demo.png
echo "No display could be opened, so the demo runs on a virtual display and a screenshot is saved instead."
ensure_packages xvfb xauth
rm -f "$shot"
cd "$build/demo-run"
timeout 60 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  "$1" & viewer_pid=$!
  status=0
  "$2" "Orvalis Demo" "$3" 20 || status=$?
  kill "$viewer_pid" 2>/dev/null || true
  wait "$viewer_pid" 2>/dev/null || true
  exit "$status"
' run-demo "$viewer" "$shot_tool" "$shot"
echo "Screenshot saved to $shot"
