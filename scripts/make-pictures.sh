#!/usr/bin/env bash
# Makes the pictures of the README and the documents from the demo's own face images: the viewer on a
# virtual display, turned by a real drag and switched by real keys, taken by
# the project's screenshot tool.
#   demo/turned.png  the cube seen from above and to the side, the far faces
#                    showing through the near ones
#   demo/strip.png   the same turn, small: transparency on, off ('t'), and
#                    with the winding switched ('f'), each captioned
#   demo/web-page.png  the web page with the same turn, taken by the browser
#                    tests' headless Chromium
#   demo/web-phone.png the page on a phone, turned by a finger
#   demo/web-full.png  the page's viewer in full screen on the laptop
#   demo/web-history.png the drawing order with one pixel's history beside it
#   demo/web-contrast.png the contrast of one blended pass without culling
#   demo/web-peel.png  the cube inside the cube peeled layer by layer
#   demo/web-weighted.png weighted blending beside the exact result
#   demo/web-over.png  the frame over a white page, washed out and mended
#   demo/order-strip.png the page's drawing order of the same turn, each
#                    face as it is drawn, captioned
# Installs what it needs (the virtual display, xdotool, ImageMagick for the
# strip) when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
[ $# -eq 0 ] || usage "bash scripts/make-pictures.sh"

ensure_packages "${build_packages[@]}" "${shot_packages[@]}" "${display_packages[@]}" "${test_packages[@]}" \
  fonts-dejavu-core "${web_packages[@]}" "${browser_packages[@]}"
build=${ORVALIS_BUILD_DIR:-build}
cmake -S . -B "$build" -DORVALIS_TOOLS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target orvalis-demo demo_images window-shot >/dev/null
build=$(cd "$build" && pwd)
images=$(cmake_cache_value "$build" ORVALIS_DEMO_DIR)
out=$(pwd)/demo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(
  cd "$images"
  timeout 120 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
    set -euo pipefail
    viewer=$1 shot=$2 work=$3
    "$viewer" >/dev/null & pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    window=$("$shot" --id 20)
    # 150 pixels right and 175 down: 30 degrees about the vertical axis, 35
    # about the horizontal one, so the top and the left side turn into view.
    xdotool mousemove --window "$window" 320 320 mousedown 1 mousemove --window "$window" 470 495 mouseup 1
    "$shot" "$work/on.png"
    xdotool windowfocus --sync "$window" key --clearmodifiers t
    "$shot" "$work/off.png"
    xdotool key --clearmodifiers t key --clearmodifiers f
    "$shot" "$work/winding.png"
  ' make-pictures "$build/viewer/orvalis-demo" "$build/tools/window-shot" "$work"
)

cp "$work/on.png" "$out/turned.png"
montage -font DejaVu-Sans -background white -fill black -pointsize 15 -geometry 200x200+8+6 -tile 3x1 \
  -label "transparency on" "$work/on.png" \
  -label "'t': transparency off" "$work/off.png" \
  -label "'f': winding switched" "$work/winding.png" \
  -strip "$out/strip.png"
bash scripts/run-web.sh --build-only >/dev/null
export ORVALIS_WEB_SITE="$(web_site)"
export ORVALIS_FACTS="$(facts_json "$web_build")"
node web/tests/picture.mjs "$out/web-page.png"
node web/tests/picture.mjs "$out/web-phone.png" phone
node web/tests/picture.mjs "$out/web-full.png" full
node web/tests/picture.mjs "$out/web-history.png" history
node web/tests/picture.mjs "$out/web-contrast.png" contrast
mkdir "$work/inner"
node web/tests/picture.mjs "$work/inner" inner
montage -font DejaVu-Sans -background white -fill black -pointsize 15 -geometry 320x320+8+6 -tile 2x1 \
  -label "two culled passes, each cube in turn" "$work/inner/passes.png" \
  -label "exact per pixel, the reference" "$work/inner/exact.png" \
  -strip "$out/web-inner.png"
mkdir "$work/independent"
node web/tests/picture.mjs "$work/independent" independent
montage -font DejaVu-Sans -background white -fill black -pointsize 15 -geometry 240x240+8+6 -tile 4x1 \
  -label "depth peeling: layer 1" "$work/independent/peel-1.png" \
  -label "layers 1 and 2" "$work/independent/peel-2.png" \
  -label "layers 1 to 3" "$work/independent/peel-3.png" \
  -label "all 4: the exact result" "$work/independent/peel-4.png" \
  -strip "$out/web-peel.png"
montage -font DejaVu-Sans -background white -fill black -pointsize 15 -geometry 320x320+8+6 -tile 2x1 \
  -label "weighted blended, equal weights" "$work/independent/weighted.png" \
  -label "exact per pixel, the reference" "$work/independent/exact.png" \
  -strip "$out/web-weighted.png"
mkdir "$work/over"
node web/tests/picture.mjs "$work/over" over
montage -font DejaVu-Sans -background white -fill black -pointsize 15 -geometry 320x320+8+6 -tile 2x1 \
  -label "the program's blend, cleared to alpha 0" "$work/over/washed.png" \
  -label "the separate blend, cleared to alpha 1" "$work/over/mended.png" \
  -strip "$out/web-over.png"
mkdir "$work/order"
node web/tests/picture.mjs "$work/order" order
tiles=()
step=1
while IFS= read -r caption; do
  tiles+=(-label "$caption" "$work/order/step-$step.png")
  step=$((step + 1))
done <"$work/order/captions.txt"
montage -font DejaVu-Sans -background white -fill black -pointsize 13 -geometry 150x150+8+4 -tile 6x \
  "${tiles[@]}" -strip "$out/order-strip.png"
echo "Wrote $out/turned.png, $out/strip.png, $out/web-page.png, $out/web-phone.png, $out/web-full.png," \
  "$out/web-history.png, $out/web-contrast.png, $out/web-inner.png, $out/web-peel.png," \
  "$out/web-weighted.png, $out/web-over.png and" \
  "$out/order-strip.png"
