#!/usr/bin/env bash
# Builds the web page, the viewer compiled to WebAssembly with the demo's own
# face images, into build-web/site/, and serves that folder on
# http://127.0.0.1:8080/ (another port with ORVALIS_WEB_PORT).
#
#   bash scripts/run-web.sh               build and serve (Ctrl-C ends)
#   bash scripts/run-web.sh --build-only  build and exit
#
# Installs the toolchain (Debian's emscripten) when it is missing, and with
# npm the minifier web/package.json pins.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

build_only=0
case "$*" in
  "") ;;
  --build-only) build_only=1 ;;
  *) usage "bash scripts/run-web.sh [--build-only]" ;;
esac

ensure_packages cmake g++ "${web_packages[@]}"
# The pinned minifier of web/package.json; without npm the site is built
# without it, larger and the same otherwise.
if command -v npm >/dev/null; then
  ensure_web_modules
else
  echo "No npm here: the program's JavaScript is built without its minifier." >&2
fi
echo "Building the web page in $web_build/ ..."
emcmake cmake -S . -B "$web_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$web_build" -j"$(nproc)" >/dev/null
site=$(web_site)
echo "The page and everything it loads are in $site"
[ "$build_only" -eq 1 ] && exit 0

echo "Serving it on http://127.0.0.1:$web_port/ (Ctrl-C ends)"
exec python3 -m http.server "$web_port" --bind 127.0.0.1 --directory "$site"
