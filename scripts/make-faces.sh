#!/usr/bin/env bash
# Makes the viewer's six face images from your own pictures:
#
#   bash scripts/make-faces.sh DIR PICTURE...
#
# One to six pictures, in any format ImageMagick reads; with fewer than six
# they are used again in turn, so that DIR always gets face1.tga ... face6.tga.
# Each face is 256 x 256, 32-bit, uncompressed, stored bottom row first, and
# translucent: the picture's own alpha times ORVALIS_FACE_OPACITY (0.6), so
# what a picture hides stays hidden. Installs imagemagick when it is missing.
# Then: bash scripts/run-demo.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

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
opacity=${ORVALIS_FACE_OPACITY:-0.6}

# The package, not a convert command: one on the PATH may be a stand-in that
# works only once the package is there.
ensure_packages imagemagick
mkdir -p "$dir"

pictures=("$@")
for face in 1 2 3 4 5 6; do
  picture=${pictures[$(((face - 1) % ${#pictures[@]}))]}
  # A path that starts with "-" or "|" would be taken as an option or a
  # command; [0] takes the first frame of an animation.
  case $picture in /*) ;; *) picture=./$picture ;; esac
  # ImageMagick writes the top row first whatever it is told, so the picture
  # is flipped and the header says bottom row first, as the viewer draws it.
  convert "$picture[0]" -resize '256x256!' -alpha set -channel A -evaluate multiply "$opacity" +channel \
    -flip -orient BottomLeft -type TrueColorAlpha -depth 8 -compress None "$dir/face$face.tga"
  echo "$dir/face$face.tga from ${pictures[$(((face - 1) % ${#pictures[@]}))]}"
done
