#!/usr/bin/env bash
# Installs what is missing, builds Numora and starts the desktop window in a
# working directory seeded with the bundled sample data (build/run/): the
# dictionary files built from it, so that the window starts without a
# message (copy sources/carrier.txt in to rebuild them). Without a display it says so and runs the
# numora-cli demo instead. Arguments, if any, are handed to numora-cli on the
# sample data instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build"

cli="$root/build/cli/numora-cli"
app="$root/build/app/numora"
sample="$root/data/sample"
if [ $# -gt 0 ]; then
  command=$1
  shift
  exec "$cli" "$command" --dir "$sample" "$@"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$app" ]; then
  work="$root/build/run"
  if [ ! -d "$work" ]; then
    # As an installation seeds a data directory: the dictionary files built
    # from the sample, carrier.txt aside in sources/, and the help pages.
    mkdir -p "$work"
    cp -R "$root/build/packaging/data-dir/." "$work/"
    cp -R "$sample/help" "$work/"
  elif [ ! -f "$work/format.txt" ]; then
    # A folder seeded before format.txt came with the sample.
    cp "$sample/format.txt" "$work/"
  fi
  if [ -f "$work/carrier.txt" ] && [ -f "$work/database.dat" ] && [ -f "$work/reverse.dat" ]; then
    # The dictionary files are built: later starts load them. (With
    # carrier.txt present, every start builds them again.)
    mkdir -p "$work/sources"
    mv "$work/carrier.txt" "$work/sources/carrier.txt"
  fi
  echo "Starting the Numora window in $work"
  status=0
  "$app" --data-dir "$work" || status=$?
  # 2: the display could not be used after all; fall through to the demo.
  [ "$status" -ne 2 ] && exit "$status"
fi

echo "numora: there is no graphical display here (DISPLAY is not set), so the window cannot open."
echo "numora-cli does the same lookups on a terminal; its demo on the sample data follows."
echo
echo "== numora-cli keys --dir data/sample"
"$cli" keys --dir "$sample"
echo "== numora-cli get 03 0701 --dir data/sample"
"$cli" get 03 0701 --dir "$sample"
echo "== numora-cli lookup 0312345678 --dir data/sample"
"$cli" lookup 0312345678 --dir "$sample"
echo "== numora-cli live --kinds 0 09 090 0901 09012 ... 09012345678 --dir data/sample   (typing a mobile number)"
"$cli" live --kinds 0 09 090 0901 09012 090123 0901234 09012345 090123456 0901234567 09012345678 --dir "$sample"
echo "== numora-cli lookup --normalize '+81 3-1234-5678' '０９０－１２３４－５６７８' 0120-444-444 110 --dir data/sample   (numbers as people write them)"
"$cli" lookup --normalize '+81 3-1234-5678' '０９０－１２３４－５６７８' 0120-444-444 110 --dir "$sample"
