#!/usr/bin/env bash
# Builds the project and runs the whole test suite through CTest on a virtual
# X display. Installs the Debian packages the tests need when they are missing,
# so that it also works on a fresh machine with no display.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

ensure_packages cmake g++ libgtest-dev freeglut3-dev libglu1-mesa-dev xvfb xauth xdotool x11-utils

build=${ORVALIS_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIS_WERROR=ON -DORVALIS_TESTS=ON
cmake --build "$build" -j"$(nproc)"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
