#!/usr/bin/env bash
# Draws the application icon from the show itself: the sphere of blocks at
# 60 s of music, looked at from a little below, one picture at 512 x 512,
# scaled down to each of the icon theme's sizes. The PNG files here were made
# by this script once and are committed, so a build needs no GPU for them.
#   bash packaging/icons/make-icons.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: make-icons.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/showcapture/showcapture" --time 60 --size 512x512 --fov 65 --head 0,0,0,0,12 -q -o "$work/icon.png"
for size in 16 24 32 48 64 128 256; do
  ffmpeg -loglevel error -y -i "$work/icon.png" -vf "scale=$size:$size:flags=lanczos" -frames:v 1 \
    -map_metadata -1 -flags +bitexact "$here/$size.png"
done
echo "make-icons: $(ls "$here"/*.png | wc -l) icons in $here"
