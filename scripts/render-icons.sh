#!/usr/bin/env bash
# Renders the application icon resources/icons/numora.svg into the PNG sizes
# that are committed beside it (numora-16.png, numora-32.png, numora-48.png).
# Run it after changing the SVG; it needs rsvg-convert (package librsvg2-bin).
set -euo pipefail
icons=$(cd "$(dirname "$0")/../resources/icons" && pwd)
if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "render-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
  exit 1
fi
for size in 16 32 48; do
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
    --output "$icons/numora-$size.png" "$icons/numora.svg"
  echo "$icons/numora-$size.png"
done
