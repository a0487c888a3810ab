#!/usr/bin/env bash
# Makes the viewer's six face images from your own pictures:
#
#   bash scripts/make-faces.sh DIR PICTURE...
#
# One to six pictures, in any format ImageMagick reads; with fewer than six
# they are used again in turn, so that DIR always gets face1.tga ... face6.tga.
# Each face is the picture's middle square (cropped, not squashed) at 256 x 256,
# 32-bit, uncompressed, stored bottom row first, and translucent: the picture's
# own alpha times ORVALIS_FACE_OPACITY (0.6), so what a picture hides stays
# hidden. Both numbers are tools/picture-face.env's, which the web page uses
# too. A file that is no picture stops it before anything is written.
# Installs imagemagick when it is missing.
# Then: bash scripts/run-demo.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
. "$here/../tools/picture-face.env"

if [ $# -lt 2 ] || [ $# -gt 7 ]; then
  echo "usage: bash scripts/make-faces.sh DIR PICTURE... (one to six pictures)" >&2
  exit 2
fi
dir=$1
shift
for picture in "$@"; do
  if [ ! -f "$picture" ] || [ ! -r "$picture" ]; then
    echo "make-faces: cannot read $picture" >&2
    exit 1
  fi
done
opacity=${ORVALIS_FACE_OPACITY:-$PICTURE_FACE_OPACITY}
side=$PICTURE_FACE_SIDE

# The package, not a convert command: one on the PATH may be a stand-in that
# works only once the package is there.
ensure_packages imagemagick

# A path that starts with "-" or "|" would be taken as an option or a command;
# [0] takes the first frame of an animation.
frame() {
  case $1 in /*) echo "$1[0]" ;; *) echo "./$1[0]" ;; esac
}

# Every picture is read once before any face is written, so that a file that
# is no picture leaves DIR as it was.
for picture in "$@"; do
  if [ ! -s "$picture" ]; then
    echo "make-faces: $picture is empty, not a picture" >&2
    exit 1
  fi
  if ! identify "$(frame "$picture")" >/dev/null 2>&1; then
    echo "make-faces: $picture is not a picture ImageMagick can read" >&2
    exit 1
  fi
done
mkdir -p "$dir"

pictures=("$@")
for face in 1 2 3 4 5 6; do
  picture=${pictures[$(((face - 1) % ${#pictures[@]}))]}
  # The middle square: scaled until its shorter side fits, the longer cut to
  # match. ImageMagick writes the top row first whatever it is told, so the
  # picture is flipped and the header says bottom row first, as the viewer
  # draws it.
  convert "$(frame "$picture")" -resize "${side}x${side}^" -gravity center -extent "${side}x${side}" \
    -alpha set -channel A -evaluate multiply "$opacity" +channel \
    -flip -orient BottomLeft -type TrueColorAlpha -depth 8 -compress None "$dir/face$face.tga"
  echo "$dir/face$face.tga from $picture"
done
