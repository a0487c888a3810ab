#!/usr/bin/env bash
# Writes the viewer's facts, as tools/print_facts.cpp prints them from the C++
# constants, into DIR: facts.json (for CMake, the page's build and the browser
# tests) and facts.sh (for the shell scripts), and the list of the files they
# come from (sources). The printer is built with the
# machine's C++ compiler ($CXX, else c++, g++ or clang++), only when it or a
# header it reads is newer than what DIR holds. CMake runs this as it
# configures a build; the face maker runs it in the project.
#
#   bash scripts/facts.sh DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] && [ "${1#-}" = "$1" ] || { echo "usage: bash scripts/facts.sh DIR" >&2; exit 2; }
dir=$1
sources=("$root/tools/print_facts.cpp" "$root/viewer/Viewer.h" "$root/viewer/text/ViewerText.h"
         "$root/math/Vec3.h" "$root/texture/format/TgaFormat.h")

fresh=1
for out in "$dir/print-facts" "$dir/facts.json" "$dir/facts.sh" "$dir/sources"; do
  [ -e "$out" ] || fresh=0
  for source in "${sources[@]}"; do
    [ "$fresh" -eq 1 ] && [ "$source" -nt "$out" ] && fresh=0
  done
done
[ "$fresh" -eq 1 ] && exit 0

cxx=${CXX:-}
# A cross compiler (the web build's) makes no program that runs here.
case "$cxx" in *em++*) cxx="" ;; esac
[ -n "$cxx" ] || cxx=$(command -v c++ || command -v g++ || command -v clang++) ||
  { echo "facts.sh: no C++ compiler (c++, g++ or clang++) to build the viewer's facts with" >&2; exit 1; }
mkdir -p "$dir"
# Written aside under this run's own names and moved, so that a reader, or a
# run beside this one, never sees half a file.
new=.new.$$
trap 'rm -f "$dir"/*"$new"' EXIT
"$cxx" -std=c++17 -O0 -I"$root/viewer" -I"$root/viewer/text" -I"$root/math" -I"$root/texture/format" \
  "$root/tools/print_facts.cpp" -o "$dir/print-facts$new"
"$dir/print-facts$new" json >"$dir/facts.json$new"
"$dir/print-facts$new" sh >"$dir/facts.sh$new"
# What the facts come from, one path a line, for the build to watch.
printf '%s\n' "${sources[@]}" >"$dir/sources$new"
for out in facts.json facts.sh sources print-facts; do
  mv "$dir/$out$new" "$dir/$out"
done
