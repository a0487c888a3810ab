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
# works on a fresh machine with no display. A stage that fails does not stop
# the later ones, unless they need its build; the command ends with one "Ran:"
# line that accounts for every stage (passed, failed with the names of the
# failures, or not run and why) and exits non-zero if any stage failed.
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

# Every time limit of a test, CTest's for the whole test and each wait inside
# it, is what the plain stage needs on a busy machine: a backstop for a hung
# test, never a measure of speed. A stage that runs the same tests slower
# multiplies every one of them by its own factor, set here.
plain_time_factor=1
sanitizer_time_factor=4 # ASan, LSan and UBSan: twice as slow on a quiet machine, more on a busy one
browser_time_factor=1   # the page's own limits (web/tests/harness.mjs) are set for the browsers

# The account of a CTest run from its JUnit file $1: "N passed of M", the
# names of those that failed, and each test that did not run with the reason
# it gave. Exits 1 when any failed or none passed.
ctest_account() {
  python3 - "$1" <<'EOF'
import sys
import xml.etree.ElementTree as ET

passed = 0
failed = []
left_out = []
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    if case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
        lines = (case.findtext("system-out") or "").splitlines()
        reason = next((lines[i + 1].strip() for i, line in enumerate(lines[:-1]) if line.endswith(": Skipped")), "")
        left_out.append(case.get("name") + (f" ({reason})" if reason else ""))
    elif case.find("failure") is not None or case.find("error") is not None:
        failed.append(case.get("name"))
    else:
        passed += 1
text = f"{passed} passed of {passed + len(failed)}"
if failed:
    text = f"failed, {text}; failed: " + ", ".join(failed)
if left_out:
    text += f"; {len(left_out)} left out: " + ", ".join(left_out)
print(text)
sys.exit(1 if failed or passed == 0 else 0)
EOF
}

# The account of the runs of node's test runner in the TAP output $1, likewise.
node_account() {
  local passed failed names
  passed=$(awk '/^# pass /{n += $3; seen = 1} END{if (seen) print n}' "$1")
  # A test cut off by its time limit is cancelled, and counts as failed.
  failed=$(awk '/^# (fail|cancelled) /{n += $3; seen = 1} END{if (seen) print n}' "$1")
  if [ -z "$passed" ] || [ -z "$failed" ]; then
    echo "failed: the test runner gave no count"
    return 1
  fi
  if [ "$failed" -gt 0 ]; then
    names=$(sed -n 's/^not ok [0-9]* - //p' "$1" | paste -sd ',' - | sed 's/,/, /g')
    echo "failed, $passed passed of $((passed + failed)); failed: $names"
    return 1
  fi
  echo "$passed passed of $passed"
  [ "$passed" -gt 0 ]
}

# One account for each stage, in order: passed, failed (with the names of the
# failures) or not run (with why). The command exits non-zero if any failed.
accounts=()
any_failed=0
account() { accounts+=("$1: $2"); }
failed_stage() {
  account "$1" "$2"
  any_failed=1
}
finish() {
  local joined
  joined=$(printf '%s; ' "${accounts[@]}")
  echo
  echo "Ran: ${joined%; }"
  exit "$any_failed"
}

# stage_ctest NAME BUILD FACTOR CMAKE-ARGS...: configures and builds BUILD
# with its tests' time factor, runs its suite (with ctest_env) and accounts
# for it under NAME. Returns 1 only when the build failed.
stage_ctest() {
  local name=$1 build=$2 factor=$3 text
  shift 3
  if ! cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIS_WERROR=ON -DORVALIS_TESTS=ON \
    -DORVALIS_TIME_FACTOR="$factor" "$@" || ! cmake --build "$build" -j"$(nproc)"; then
    failed_stage "$name" "failed: the build failed"
    return 1
  fi
  rm -f "$build/ctest.xml"
  on_virtual_display env "${ctest_env[@]}" ctest --test-dir "$build" --output-on-failure -j"$(nproc)" \
    --output-junit "$build/ctest.xml" | tee "$build/ctest.log" || true
  if [ ! -f "$build/ctest.xml" ]; then
    failed_stage "$name" "failed: CTest wrote no account of its run"
  elif text=$(ctest_account "$build/ctest.xml"); then
    account "$name" "$text"
  else
    failed_stage "$name" "$text"
  fi
}

echo "== Test suite"
build=${ORVALIS_BUILD_DIR:-build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
ctest_env=()
plain_built=1
stage_ctest "test suite" "$build" "$plain_time_factor" || plain_built=0
if [ "$quick" -eq 1 ]; then
  for stage in "under sanitizers" "fuzzing" "in the browser"; do
    account "$stage" "not run (--quick)"
  done
  finish
fi

echo "== Test suite under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer"
sanitize=${ORVALIS_SANITIZE_BUILD_DIR:-build-sanitize}
mkdir -p "$sanitize"
sanitize=$(cd "$sanitize" && pwd)
ctest_env=(
  LD_PRELOAD="$sanitize/tests/sanitizer/libkeep-modules.so"
  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
  LSAN_OPTIONS="suppressions=$(pwd)/tests/sanitizer/lsan.supp:print_suppressions=0"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
)
sanitize_built=1
CC=clang CXX=clang++ stage_ctest "under sanitizers" "$sanitize" "$sanitizer_time_factor" \
  -DORVALIS_SANITIZE=ON -DORVALIS_FUZZ=ON || sanitize_built=0

echo "== Fuzzing the loader for ${ORVALIS_FUZZ_SECONDS:-60} s"
seeds=$sanitize/fuzz-seeds
corpus=$sanitize/fuzz-corpus
artifacts=$sanitize/fuzz-artifacts
if [ "$sanitize_built" -eq 0 ]; then
  account "fuzzing" "not run (the sanitizer build, which holds the fuzzer, failed)"
elif ! { rm -rf "$seeds" && mkdir -p "$seeds" "$corpus" "$artifacts" && "$sanitize/fuzz/make-seeds" "$seeds"; }; then
  failed_stage "fuzzing" "failed: its seeds could not be made"
elif ! "$sanitize/fuzz/tga-load-fuzzer" -max_total_time="${ORVALIS_FUZZ_SECONDS:-60}" -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$corpus" "$seeds" 2>"$sanitize/fuzz.log"; then
  tail -n 60 "$sanitize/fuzz.log"
  echo "The fuzzer found an input that breaks the loader; it is in $artifacts." >&2
  echo "Keep it in fuzz/regressions/ so that the suite replays it." >&2
  failed_stage "fuzzing" "failed: an input breaks the loader (kept in $artifacts)"
else
  grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" "$sanitize/fuzz.log"
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$sanitize/fuzz.log")
  account "fuzzing" "${inputs:-no} inputs, no failure"
fi

echo "== The web page in headless Chromium, and in Firefox and WebKit on the virtual display"
if [ "$plain_built" -eq 0 ]; then
  account "in the browser" "not run (the plain build, which makes the page's test files, failed)"
elif ! ensure_web_modules tests; then
  failed_stage "in the browser" "failed: the suite's packages (web/package-lock.json) could not be installed"
elif ! bash scripts/run-web.sh --build-only; then
  failed_stage "in the browser" "failed: the web build failed"
else
  # Chromium's tests side by side, then Firefox's and WebKit's real windows
  # alone, whose software-drawn frames a display shared with seven browsers
  # holds back for seconds on a busy machine.
  : >"$build/web-tests.log"
  # A test file that has not ended after ten minutes, far beyond the
  # longest one's time (a page that never answers), is cut off and fails,
  # rather than holding the whole run.
  for files in "$(ls web/tests/*.test.mjs | grep -v /engines.test.mjs)" web/tests/engines.test.mjs; do
    # shellcheck disable=SC2086
    on_virtual_display env ORVALIS_WEB_SITE="$(web_site)" ORVALIS_FACTS="$(facts_json "$web_build")" \
      ORVALIS_WEB_FIXTURES="$build/tests/web-fixtures" ORVALIS_TIME_FACTOR="$browser_time_factor" \
      node --test --test-timeout="$((600000 * browser_time_factor))" $files | tee -a "$build/web-tests.log" || true
  done
  if text=$(node_account "$build/web-tests.log"); then
    account "in the browser" "$text"
  else
    failed_stage "in the browser" "$text"
  fi
fi
finish
