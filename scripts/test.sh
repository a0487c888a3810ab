#!/usr/bin/env bash
# Builds the project and runs the whole test suite on a virtual X display:
#   1. the suite through CTest: the loader on good and hostile files, the
#      viewer's callbacks on a real GL context, the real program driven with
#      xdotool end to end, and a soak of it under random input;
#   2. the same suite built with AddressSanitizer, LeakSanitizer and
#      UndefinedBehaviorSanitizer (clang);
#   3. the loader's fuzzer for a bounded time;
#   4. the web build, its page tested in headless Chromium, and its main path
#      in Firefox and WebKit on the virtual display.
# Installs the Debian packages it needs when they are missing, so that it also
# works on a fresh machine with no display. Exits non-zero on any failure and
# ends with the counts of what ran.
#
#   bash scripts/test.sh           everything
#   bash scripts/test.sh --quick   the plain suite only
#
# ORVALIS_FUZZ_SECONDS (60) bounds the fuzz run, ORVALIS_SOAK_SECONDS (20) the
# soak test's input storm.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

quick=0
case "$*" in
  "") ;;
  --quick) quick=1 ;;
  *) usage "bash scripts/test.sh [--quick]" ;;
esac

ensure_packages "${build_packages[@]}" "${display_packages[@]}" "${shot_packages[@]}" "${test_packages[@]}"
if [ "$quick" -eq 0 ]; then
  ensure_packages clang "${web_packages[@]}" "${browser_packages[@]}" "${engine_packages[@]}"
  ensure_packages "$(clang_runtime_package)"
fi

# -noreset: the tests come and go in parallel, and a server that resets each
# time its last client leaves can refuse the next one while it does.
on_virtual_display() {
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"
}

# The counts of a CTest run from its JUnit file $1: "N passed of M", and for
# each test that did not run its name and the reason it gave.
ctest_counts() {
  python3 - "$1" <<'EOF'
import sys
import xml.etree.ElementTree as ET

passed = failed = 0
left_out = []
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    if case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
        lines = (case.findtext("system-out") or "").splitlines()
        reason = next((lines[i + 1].strip() for i, line in enumerate(lines[:-1]) if line.endswith(": Skipped")), "")
        left_out.append(case.get("name") + (f" ({reason})" if reason else ""))
    elif case.find("failure") is not None or case.find("error") is not None:
        failed += 1
    else:
        passed += 1
text = f"{passed} passed of {passed + failed}"
if left_out:
    text += f", {len(left_out)} left out: " + "; ".join(left_out)
print(text)
EOF
}

summary=""
add_summary() { summary="${summary:+$summary; }$1"; }
finish() {
  echo
  echo "Ran: $summary"
}

echo "== Test suite"
build=${ORVALIS_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIS_WERROR=ON -DORVALIS_TESTS=ON
cmake --build "$build" -j"$(nproc)"
build=$(cd "$build" && pwd)
on_virtual_display ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300 \
  --output-junit "$build/ctest.xml" | tee "$build/ctest.log"
add_summary "test suite $(ctest_counts "$build/ctest.xml")"
if [ "$quick" -eq 1 ]; then
  finish
  exit 0
fi

echo "== Test suite under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer"
sanitize=${ORVALIS_SANITIZE_BUILD_DIR:-build-sanitize}
CC=clang CXX=clang++ cmake -S . -B "$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIS_WERROR=ON \
  -DORVALIS_TESTS=ON -DORVALIS_SANITIZE=ON -DORVALIS_FUZZ=ON
cmake --build "$sanitize" -j"$(nproc)"
sanitize=$(cd "$sanitize" && pwd)
supp=$(pwd)/tests/sanitizer/lsan.supp
on_virtual_display env \
  LD_PRELOAD="$sanitize/tests/sanitizer/libkeep-modules.so" \
  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  LSAN_OPTIONS="suppressions=$supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$sanitize" --output-on-failure -j"$(nproc)" --timeout 600 --output-junit "$sanitize/ctest.xml" |
  tee "$sanitize/ctest.log"
add_summary "under sanitizers $(ctest_counts "$sanitize/ctest.xml")"

echo "== Fuzzing the loader for ${ORVALIS_FUZZ_SECONDS:-60} s"
seeds=$sanitize/fuzz-seeds
corpus=$sanitize/fuzz-corpus
artifacts=$sanitize/fuzz-artifacts
rm -rf "$seeds" && mkdir -p "$seeds" "$corpus" "$artifacts"
"$sanitize/fuzz/make-seeds" "$seeds"
if ! "$sanitize/fuzz/tga-load-fuzzer" -max_total_time="${ORVALIS_FUZZ_SECONDS:-60}" -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$corpus" "$seeds" 2>"$sanitize/fuzz.log"; then
  tail -n 60 "$sanitize/fuzz.log"
  echo "The fuzzer found an input that breaks the loader; it is in $artifacts." >&2
  echo "Keep it in fuzz/regressions/ so that the suite replays it." >&2
  exit 1
fi
grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" "$sanitize/fuzz.log"
inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$sanitize/fuzz.log")
add_summary "fuzzing ${inputs:-no} inputs, no failure"

echo "== The web page in headless Chromium, and in Firefox and WebKit on the virtual display"
bash scripts/run-web.sh --build-only
on_virtual_display env ORVALIS_WEB_SITE="$(web_site)" ORVALIS_WEB_FIXTURES="$build/tests/web-fixtures" \
  node --test web/tests/ | tee "$build/web-tests.log"
passed=$(sed -n 's/^# pass //p' "$build/web-tests.log")
failed=$(sed -n 's/^# fail //p' "$build/web-tests.log")
add_summary "in the browser $passed passed of $((passed + failed))"
finish
