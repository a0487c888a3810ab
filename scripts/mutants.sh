#!/usr/bin/env bash
# Plants machine-made faults in the given source files, one at a time, in a
# scratch copy of the work tree (never in the tree itself), runs the fastest
# test stage that covers each file, and prints each fault that no test
# caught, as FILE:LINE:COLUMN with the line before and after:
#
#   bash scripts/mutants.sh [--budget SECONDS] [--sample N] [--seed N] [--scratch DIR] FILE...
#
# C++, shell and Python files get the faults of scripts/mutants.py and the
# native suite (CTest, on a virtual display); web/program/ProgramState.cpp
# and web/make_page.py the same faults and the browser stage. The web
# build's JavaScript (web/**/*.js: the program's, the GL layer's, the page's
# and the lesson's) gets Stryker's faults, pinned in web/package.json,
# judged first by the tests that need no browser (web/tests/*.node.test.mjs,
# a second a fault), and those they let through by the browser stage in
# Chromium; there a fault that the web build refuses counts as caught.
#
# --budget (300) bounds the time spent on each file, --sample (all for C++,
# shell and Python; 12 lines for JavaScript) how many faults, or lines of a
# script, are drawn at random for it; --seed (1) picks the draw. A fault that
# does not build is skipped. The work tree's files are copied as they are,
# uncommitted changes included, into a fresh folder that goes at the end, or
# into --scratch DIR, which stays, so that the next run there starts from
# its configured builds; its report.jsonl has every fault's outcome, a line
# of JSON each. Installs what it needs, as the test command does. Not part
# of the test command: a run over every file takes hours.
#
# Within the run itself, in the copy, the web stage runs as
#   bash scripts/mutants.sh --web-stage FILE...
# for each fault Stryker switches on, and the browser stage alone as
#   bash scripts/mutants.sh --browser-stage
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

usage="bash scripts/mutants.sh [--budget SECONDS] [--sample N] [--seed N] [--scratch DIR] FILE..."
help() {
  cat <<TEXT
Usage: $usage

Plants machine-made faults in FILE..., one at a time, in a scratch copy of the
work tree, runs the fastest test stage that covers each file, and prints each
fault that no test caught, then each file's tally.

  --budget SECONDS  the time spent on each file (300); Stryker's files stop there
  --sample N        how many faults (C++, shell, Python) or lines (JavaScript,
                    12) are drawn at random for a file; all faults by default
  --seed N          which draw (1)
  --scratch DIR     the copy goes there and stays, with its builds and
                    report.jsonl (every fault's outcome), for the next run
  --help            this text
TEXT
}
budget=300
sample=
scratch=
seed=1
files=()
web_stage=0
node_stage=0
browser_stage=0
while [ $# -gt 0 ]; do
  case $1 in
    --budget | --sample | --seed | --scratch)
      [ $# -ge 2 ] || usage "$usage"
      declare "${1#--}=$2"
      shift 2
      ;;
    --help) help; exit 0 ;;
    --web-stage) web_stage=1; shift ;;
    --node-stage) node_stage=1; shift ;;
    --browser-stage) browser_stage=1; shift ;;
    -*) usage "$usage" ;;
    *) files+=("$1"); shift ;;
  esac
done

# The browser stage, after the tests that need no browser, without the
# Firefox and WebKit run of its main path, which
# Chromium's tests cover and which takes as long as all of them. It stops at
# the first test that fails: that is the fault caught, and the rest would
# only take longer. Its account stays in $web_build/tests.log, for the run to
# say which test failed where no fault was planted. The copy's site is built
# without the minifier and holds the faults' switches: it is held to a wire
# limit of its own.
browser_tests() {
  local site facts log pid
  site=$(web_site)
  facts=$(facts_json "$web_build")
  log=$web_build/tests.log
  # First the tests of the pure modules, which need no browser: a second
  # where they catch the fault.
  (cd web && node --test tests/*.node.test.mjs) >"$log" 2>&1 || return 1
  (cd web && exec setsid env ORVALIS_WEB_SITE="$site" ORVALIS_FACTS="$facts" ORVALIS_WEB_FIXTURES="$PWD/../build/tests/web-fixtures" \
    ORVALIS_WIRE_LIMIT_KIB=2048 node --test $(ls tests/*.test.mjs | grep -v -e engines -e "\.node\.")) >"$log" 2>&1 &
  pid=$!
  # For the run to end them and their browsers, should it stop Stryker.
  echo "$pid" >"$web_build/tests.pid"
  while kill -0 "$pid" 2>/dev/null; do
    if grep -q '^not ok' "$log"; then
      kill -- -"$pid" 2>/dev/null
      wait "$pid"
      return 1
    fi
    sleep 1
  done
  wait "$pid"
  local status=$?
  # Passed only with every test run and none failed or cancelled.
  grep -q '^# fail 0$' "$log" && grep -q '^# cancelled 0$' "$log" || status=1
  return $status
}

if [ "$browser_stage" -eq 1 ]; then
  browser_tests >/dev/null 2>&1
  exit
fi
[ ${#files[@]} -gt 0 ] || usage "$usage"

# Here, in the copy, each script Stryker mutates holds every one of its
# faults, each behind a test of which one is switched on. The fault of this
# run is written into the script's first line, so that the page and the
# build (which runs the GL layer's, the record's and the GLUT calls' files
# as it links) see the same; those files' own lines go into the program,
# but not their top, so the switch's helpers go in before the program's
# own code.
switch_in() {
  local stash=build-web/mutant-scripts
  mkdir -p "$stash"
  active=${__STRYKER_ACTIVE_MUTANT__:+\"$__STRYKER_ACTIVE_MUTANT__\"}
  switch="globalThis.__stryker__ = {activeMutant: ${active:-undefined}};"
  echo "$switch" >"$stash/pre.js.new"
  for file in "${files[@]}"; do
    [ -e "$stash/${file##*/}" ] || cp "$file" "$stash/${file##*/}"
    { echo "$switch"; cat "$stash/${file##*/}"; } >"$file"
    case $file in
      web/gl/*.js | web/program/glut.js)
        sed -n '/^function stryNS_9fa48/,/^function stryMutAct_9fa48/p' "$stash/${file##*/}" >>"$stash/pre.js.new"
        sed -n '/^function stryMutAct_9fa48/,/^}/p' "$stash/${file##*/}" | sed 1d >>"$stash/pre.js.new"
        ;;
    esac
  done
  mv "$stash/pre.js.new" "$stash/pre.js"
}
if [ "$node_stage" -eq 1 ]; then
  switch_in
  cd web && exec node --test tests/*.node.test.mjs >/dev/null 2>&1
fi
if [ "$web_stage" -eq 1 ]; then
  switch_in
  cmake --build "$web_build" -j"$(nproc)" >/dev/null 2>&1 || exit 1
  browser_tests >/dev/null 2>&1
  exit
fi

kinds=" "
for file in "${files[@]}"; do
  [ -f "$file" ] || { echo "mutants: $file is not a file" >&2; exit 1; }
  case $file in
    web/*.js) kinds+="script " ;;
    web/*) kinds+="web " ;;
    *.cpp | *.h | *.sh | *.py) kinds+="native " ;;
    *) echo "mutants: $file is not a C++, shell, Python or JavaScript file" >&2; exit 1 ;;
  esac
done
ensure_packages "${build_packages[@]}" "${display_packages[@]}" "${shot_packages[@]}" "${test_packages[@]}"
case $kinds in
  *script* | *web*)
    ensure_packages "${web_packages[@]}" "${browser_packages[@]}"
    ensure_web_modules tests
    ;;
esac

if [ -n "$scratch" ]; then
  mkdir -p "$scratch"
  scratch=$(cd "$scratch" && pwd)
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-mutants.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi
tree=$scratch/tree
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$tree"
report=$scratch/report.jsonl
jobs=$(nproc)

echo "== The copy's native build and suite, in $tree"
cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIS_WERROR=ON -DORVALIS_TESTS=ON \
  >/dev/null
cmake --build "$tree/build" -j"$jobs" >/dev/null
# The soak's storm of input is cut short: it is there for crashes, which a
# short storm finds as well.
native_tests="env ORVALIS_SOAK_SECONDS=5 ctest --test-dir build -j$jobs --stop-on-failure --timeout 120"
if ! xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
  bash -c "cd '$tree' && $native_tests" >"$scratch/native.log" 2>&1; then
  tail -n 30 "$scratch/native.log"
  echo "mutants: the suite fails on the copy before any fault is planted" >&2
  exit 1
fi

case $kinds in
  *script* | *web*)
    echo "== The copy's web build, not minified"
    (cd "$tree" && emcmake cmake -S . -B "$web_build" -DCMAKE_BUILD_TYPE=Release -DORVALIS_WEB_MINIFY=OFF \
      "-DCMAKE_EXE_LINKER_FLAGS=--pre-js $tree/$web_build/mutant-scripts/pre.js" >/dev/null)
    mkdir -p "$tree/$web_build/mutant-scripts"
    : >"$tree/$web_build/mutant-scripts/pre.js"
    cmake --build "$tree/$web_build" -j"$jobs" >/dev/null
    ln -sfn "$PWD/web/node_modules" "$tree/web/node_modules"
    ;;
esac

on_display() { xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"; }

status=0
for file in "${files[@]}"; do
  echo "== $file"
  case $file in
    web/*.js)
      lines=$(python3 scripts/mutants.py --lines "$file" "${sample:-12}" "$seed")
      start=$SECONDS
      # The copy's own file, put back after: the work tree may change meanwhile.
      cp "$tree/$file" "$scratch/pristine"
      : >"$scratch/stryker.log"
      before=$(cat "$report" 2>/dev/null | wc -l || true)
      # First every fault against the tests that need no browser, seconds a
      # fault; the lines where one survives them go to the browser stage.
      : >"$scratch/node-report.jsonl"
      (source=$PWD && cd "$tree/web" && ORVALIS_MUTANTS_REPORT_FILE=$scratch/node-report.jsonl \
        ORVALIS_MUTANTS_SOURCE=$source ORVALIS_MUTANTS_STAGE="bash ../scripts/mutants.sh --node-stage $file" \
        timeout --kill-after=30 "$budget" node_modules/.bin/stryker run --mutate "$lines") \
        >"$scratch/stryker-node.log" 2>&1 || stopped=$?
      if [ -n "${stopped:-}" ] && grep -qE '(failed tests|tests failed|went wrong) in the initial test run' \
        "$scratch/stryker-node.log"; then
        # The tests without a browser fail on the copy: which, and how.
        echo "$file: the tests without a browser fail on the copy before any fault is planted:"
        (cd "$tree/web" && node --test tests/*.node.test.mjs 2>&1 | grep -A6 '^not ok' | head -n 40) || true
        status=1
      fi
      unset stopped
      rm -rf "$tree/web/.stryker-tmp" "$tree/$web_build/mutant-scripts/${file##*/}"
      lines=$(python3 scripts/mutants.py --survived "$scratch/node-report.jsonl" "$report" "$file")
      left=$((budget - (SECONDS - start)))
      if [ -n "$lines" ] && [ "$left" -le 0 ]; then
        stopped=124
        lines=
      fi
      [ -z "$lines" ] || (source=$PWD && cd "$tree/web" && ORVALIS_MUTANTS_REPORT_FILE=$report ORVALIS_MUTANTS_SOURCE=$source \
        ORVALIS_MUTANTS_STAGE="bash ../scripts/mutants.sh --web-stage $file" \
        on_display timeout --kill-after=30 "$left" node_modules/.bin/stryker run --mutate "$lines") \
        >"$scratch/stryker.log" 2>&1 || stopped=$?
      if [ -z "${stopped:-}" ]; then
        :
      elif [ "$stopped" -eq 124 ] || [ "$stopped" -eq 137 ]; then
        echo "$file: Stryker stopped at the budget of $budget s"
      elif grep -qE '(failed tests|tests failed|went wrong) in the initial test run' "$scratch/stryker.log" &&
        grep -qs '^not ok' "$tree/$web_build/tests.log"; then
        # Its run without faults: which test failed, and how it begins.
        echo "$file: the tests fail on the copy before any fault is planted:"
        grep -A6 '^not ok' "$tree/$web_build/tests.log" | head -n 40
        status=1
      else
        tail -n 15 "$scratch/stryker.log"
        echo "$file: Stryker stopped (exit status $stopped), as it says above"
        status=1
      fi
      unset stopped
      # Tests that Stryker's stop left running would take the next file's time.
      [ ! -f "$tree/$web_build/tests.pid" ] || kill -- -"$(cat "$tree/$web_build/tests.pid")" 2>/dev/null || true
      grep -A2 ': survived: ' "$scratch/stryker.log" || true
      python3 scripts/mutants.py --tally "$report" "$before" "$file" $((SECONDS - start))
      cp "$scratch/pristine" "$tree/$file"
      # A stop in the middle of a stage can leave the site half written with
      # the newest times: it is made again whole.
      site=$(cd "$tree" && web_site)
      rm -rf "$tree/$web_build/mutant-scripts/${file##*/}" "$tree/web/.stryker-tmp" "$site"
      mkdir -p "$site"
      : >"$tree/$web_build/mutant-scripts/pre.js"
      cmake --build "$tree/$web_build" -j"$jobs" >/dev/null
      ;;
    web/*)
      on_display python3 scripts/mutants.py "$tree" "$file" --budget "$budget" ${sample:+--sample "$sample"} \
        --seed "$seed" --report "$report" --build "cmake --build $web_build -j$jobs" \
        --test "bash scripts/mutants.sh --browser-stage" || status=1
      ;;
    *)
      on_display python3 scripts/mutants.py "$tree" "$file" --budget "$budget" ${sample:+--sample "$sample"} \
        --seed "$seed" --report "$report" --build "cmake --build build -j$jobs" --test "$native_tests" ||
        status=1
      ;;
  esac
done
exit $status
