#!/usr/bin/env bash
# The viewer as `cmake --install` leaves it: the reason it gives for a picture
# that is not a TGA image names the face maker installed beside it, by its
# name alone where the search path holds that folder and by its path where
# not, and that command, run as printed, makes the six faces:
#   installed_viewer_test.sh BUILD_DIR
set -uo pipefail
. "$(dirname "$0")/support/shell_test.sh"
prefix=$scratch/prefix
cmake --install "$1" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install" >&2; exit 1; }
bin=$prefix/bin

# The demo's faces, but a PNG picture as face2.tga.
mkdir "$scratch/run"
cp "$prefix"/share/orvalis-demo/face*.tga "$scratch/run/"
convert -size 40x30 xc:red "png:$scratch/run/face2.tga"

# What the installed viewer says of face2.tga, with PATH $1, both its
# streams in one file: the line right after the face's own message, once it
# is there (20 s at most, times the build's time factor), and the viewer ended.
reason() {
  : >"$scratch/output"
  (cd "$scratch/run" && PATH=$1 exec "$bin/orvalis-demo" >"$scratch/output" 2>&1) &
  local pid=$! tries=0
  until grep -q '^face2.tga: ' "$scratch/output" || [ $tries -ge $((200 * ${ORVALIS_TIME_FACTOR:-1})) ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  sed -n '/^Could not load face2.tga!!$/{n;p;}' "$scratch/output"
}
tail="not a TGA image, and the viewer reads only uncompressed TGA; make faces of it with:"
want="face2.tga: is a PNG picture, $tail $bin/orvalis-make-faces DIR face2.tga (it writes face1.tga to face6.tga into DIR)"
got=$(reason /usr/bin:/bin)
[ "$got" = "$want" ] || fail "without bin/ on the path the reason is '$got', want '$want'"
want="face2.tga: is a PNG picture, $tail orvalis-make-faces DIR face2.tga (it writes face1.tga to face6.tga into DIR)"
got=$(reason "/usr/bin:$bin:/bin")
[ "$got" = "$want" ] || fail "with bin/ on the path the reason is '$got', want '$want'"

# The command as the reason names it, with the picture it names.
(cd "$scratch/run" && PATH="$bin:$PATH" orvalis-make-faces "$scratch/made" face2.tga >/dev/null) ||
  fail "orvalis-make-faces failed"
for n in 1 2 3 4 5 6; do
  # 256 x 256 at 32 bits and the 18-byte header.
  size=$(stat -c %s "$scratch/made/face$n.tga" 2>/dev/null || echo none)
  [ "$size" = $((18 + 256 * 256 * 4)) ] || fail "face$n.tga made by orvalis-make-faces is $size bytes"
done
# Its usage names it as it is installed.
got=$("$bin/orvalis-make-faces" 2>&1)
[ "$got" = "usage: orvalis-make-faces DIR PICTURE... (one to six pictures)" ] || fail "usage: '$got'"

finish "installed viewer and face maker"
