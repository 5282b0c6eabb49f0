#!/usr/bin/env bash
# Installs what is missing, builds Numora and starts it on the bundled sample
# data. Arguments, if any, are handed to numora-cli instead of the demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build"

cli="$root/build/cli/numora-cli"
sample="$root/data/sample"
if [ $# -gt 0 ]; then
  command=$1
  shift
  exec "$cli" "$command" --dir "$sample" "$@"
fi

echo "== numora-cli keys --dir data/sample"
"$cli" keys --dir "$sample"
echo "== numora-cli get 03 0701 --dir data/sample"
"$cli" get 03 0701 --dir "$sample"
echo "== numora-cli lookup 0312345678 --dir data/sample"
"$cli" lookup 0312345678 --dir "$sample"
echo "== numora-cli live --kinds 0 09 090 0901 09012 ... 09012345678 --dir data/sample   (typing a mobile number)"
"$cli" live --kinds 0 09 090 0901 09012 090123 0901234 09012345 090123456 0901234567 09012345678 --dir "$sample"
