#!/usr/bin/env bash
# Makes the viewer's six face images from your own pictures:
#
#   bash scripts/make-faces.sh DIR PICTURE...
#   orvalis-make-faces DIR PICTURE...          as installed with the viewer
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
# In the project its files are where they are kept; installed, the install
# writes into the line below where it put them, relative to this script.
installed_files=@ORVALIS_FACE_MAKER_FILES@
# The viewer's facts (face1.tga ... face6.tga, as it names them): in the
# project, as its C++ defines them, written into the build folder when they
# are not there yet; installed, as the install wrote them.
if [ -f "$here/common.sh" ]; then
  common=$here/common.sh settings=$here/../tools/picture-face.env
  facts=${ORVALIS_BUILD_DIR:-build}/facts
  case $facts in /*) ;; *) facts=$here/../$facts ;; esac
  bash "$here/facts.sh" "$facts"
  facts=$facts/facts.sh
  command="bash scripts/make-faces.sh"
else
  files=$here/$installed_files
  common=$files/common.sh settings=$files/picture-face.env facts=$files/facts.sh
  command=${0##*/}
fi
. "$common"
. "$settings"
. "$facts"
face_format=$ORVALIS_FACE_FILE_FORMAT

if [ $# -lt 2 ] || [ $# -gt $((ORVALIS_FACE_COUNT + 1)) ] || [ "${1#-}" != "$1" ]; then
  usage "$command DIR PICTURE... (one to six pictures)"
fi
dir=$1
shift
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
# is no picture leaves DIR as it was; its middle square's side is kept.
squares=()
for picture in "$@"; do
  why=""
  if [ ! -e "$picture" ]; then
    why="does not exist"
  elif [ ! -f "$picture" ]; then
    why="is not a file"
  elif [ ! -r "$picture" ]; then
    why="may not be read"
  elif [ ! -s "$picture" ]; then
    why="is empty, not a picture"
  elif ! size=$(identify -format '%w %h' "$(frame "$picture")" 2>/dev/null); then
    why="is not a picture ImageMagick can read"
  fi
  if [ -n "$why" ]; then
    echo "make-faces: $picture $why" >&2
    exit 1
  fi
  read -r width height <<<"$size"
  squares+=($((width < height ? width : height)))
done
mkdir -p "$dir"

pictures=("$@")
for ((face = 1; face <= ORVALIS_FACE_COUNT; ++face)); do
  n=$(((face - 1) % ${#pictures[@]}))
  square=${squares[$n]}
  # The middle square, cut before it is scaled so that nothing beside it
  # bleeds into its edges. ImageMagick writes the top row first whatever it
  # is told, so the picture is flipped and the header says bottom row first,
  # as the viewer draws it.
  convert "$(frame "${pictures[$n]}")" -gravity center -crop "${square}x${square}+0+0" +repage \
    -resize "${side}x${side}!" -alpha set -channel A -evaluate multiply "$opacity" +channel \
    -flip -orient BottomLeft -type TrueColorAlpha -depth 8 -compress None "$dir/$(printf "$face_format" "$face")"
  echo "$dir/$(printf "$face_format" "$face") from ${pictures[$n]}"
done
