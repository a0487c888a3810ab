# Sourced by the suite's shell tests: a count of failed checks, a scratch
# folder that goes when the test ends, and the end that reports them.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# finish WHAT: says that all of WHAT passed, or exits non-zero.
finish() {
  [ "$failures" -eq 0 ] && echo "$1: all checks passed"
  exit $((failures > 0))
}
