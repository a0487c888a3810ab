#!/usr/bin/env bash
# Builds the viewer and starts it in the folder of the demo's own face images,
# or in DIR, a folder of your own (see scripts/make-faces.sh):
#
#   bash scripts/run-demo.sh [DIR]
#
# Where no display can be opened, runs it on a virtual one instead, saves a
# screenshot of its window (named after the time it was taken, so that runs
# do not overwrite each other), ends it and exits 0. Otherwise exits 0 when
# the viewer is ended, by its quit keys (its status 1) or by closing its
# window, and with the viewer's status when it fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
case "${1:-}" in -*) usage "bash scripts/run-demo.sh [DIR]" ;; esac
[ $# -le 1 ] || usage "bash scripts/run-demo.sh [DIR]"
images=""
if [ $# -eq 1 ]; then
  [ -d "$1" ] || { echo "run-demo: $1 is not a folder" >&2; exit 2; }
  images=$(cd "$1" && pwd)
fi
cd "$here/.."

ensure_packages "${build_packages[@]}"
build=${ORVALIS_BUILD_DIR:-build}
[ -x "$build/viewer/orvalis-demo" ] || echo "Building the viewer in $build/ (the first time takes about 30 s)..."
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target orvalis-demo demo_images >/dev/null
build=$(cd "$build" && pwd)
viewer=$build/viewer/orvalis-demo
[ -n "$images" ] || images=$(cmake_cache_value "$build" ORVALIS_DEMO_DIR)
echo "Starting $viewer in $images"

# The viewer itself finds out whether the display opens: the toolkit says so
# on standard error and ends it at once.
if [ -n "${DISPLAY:-}" ]; then
  errors=$(mktemp)
  trap 'rm -f "$errors"' EXIT
  status=0
  # Standard error passes through tee on its way to the terminal; with
  # pipefail the viewer's status is the pipeline's.
  { (cd "$images" && exec "$viewer") 2>&1 1>&3 3>&- | tee "$errors" >&2; } 3>&1 || status=$?
  if ! grep -q "failed to open display" "$errors"; then
    viewer_exit_status "$status" "$errors" || exit
    exit 0
  fi
fi

echo "No display could be opened, so the demo runs on a virtual display and a screenshot is saved instead."
ensure_packages "${display_packages[@]}" "${shot_packages[@]}"
echo "Building the screenshot tool..."
cmake -S . -B "$build" -DORVALIS_TOOLS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target window-shot >/dev/null
shot=$(screenshot_path "$build")
cd "$images"
timeout 60 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  "$1" & viewer_pid=$!
  status=0
  "$2" "$3" 20 || status=$?
  kill "$viewer_pid" 2>/dev/null || true
  wait "$viewer_pid" 2>/dev/null || true
  exit "$status"
' run-demo "$viewer" "$build/tools/window-shot" "$shot"
echo "Screenshot saved to $shot"
