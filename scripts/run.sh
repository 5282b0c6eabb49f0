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
  exec "$cli" --dir "$sample" "$@"
fi

echo "== numora-cli keys --dir data/sample"
"$cli" keys --dir "$sample"
echo "== numora-cli get 03 090 --dir data/sample"
"$cli" get 03 090 --dir "$sample"
