#!/usr/bin/env bash
# Builds and runs the benchmarks on a virtual X display and prints a table of
# ratios to their floors. Benchmarks are not tests: nothing here passes or
# fails on time. Writes the raw JSON to build-bench/results/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
[ $# -eq 0 ] || usage "bash scripts/bench.sh"

ensure_packages "${build_packages[@]}" "${bench_packages[@]}" "${display_packages[@]}"
build=${ORVALIS_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIS_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
build=$(cd "$build" && pwd)
images=$(cmake_cache_value "$build" ORVALIS_DEMO_DIR)
results=$build/results
mkdir -p "$results"

# Rounds are interleaved at random, so that a slow moment of the machine
# falls on every benchmark alike; each figure is the median of its rounds.
rounds="--benchmark_repetitions=${ORVALIS_BENCH_ROUNDS:-15} --benchmark_enable_random_interleaving=true"
echo "Loader..."
"$build/bench/loader-bench" $rounds --benchmark_min_time=0.2 \
  --benchmark_out="$results/loader.json" --benchmark_out_format=json >/dev/null
echo "Frame and start-up, on a virtual display..."
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" bash -c '
  set -e
  "$1/bench/frame-bench" $2 --benchmark_min_time=0.5 \
    --benchmark_out="$3/frame.json" --benchmark_out_format=json >/dev/null
  "$1/bench/startup-bench" "$1/bench/libfirst-swap-shim.so" "$1/viewer/orvalis-demo" "$5" \
    "$1/bench/bare-window" "${4:-21}" >"$3/startup.json"
' bench "$build" "$rounds" "$results" "${ORVALIS_BENCH_STARTUP_PAIRS:-21}" "$images"
echo "The web page, in headless Chromium..."
ensure_packages "${web_packages[@]}" "${browser_packages[@]}"
bash scripts/run-web.sh --build-only >/dev/null
ORVALIS_WEB_SITE="$(web_site)" ORVALIS_FACTS="$(facts_json "$web_build")" node web/tests/measure.mjs >"$results/web.json"
ORVALIS_WEB_SITE="$(web_site)" ORVALIS_FACTS="$(facts_json "$web_build")" node web/tests/measure-screen.mjs \
  >"$results/web-screen.json"
ORVALIS_WEB_SITE="$(web_site)" ORVALIS_FACTS="$(facts_json "$web_build")" node web/tests/measure-methods.mjs \
  >"$results/web-methods.json"
echo
python3 bench/ratios.py "$results"
