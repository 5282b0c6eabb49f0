#!/usr/bin/env bash
# Installs the Debian packages Numora needs to build, test and run, skipping
# those already present. Works as root or through sudo.
#   scripts/install-deps.sh [--bench] [--package]
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libx11-dev
  qt6-translations-l10n  # Qt's own texts in Japanese (qtbase_ja), loaded at start
  fonts-noto-cjk
  clang libclang-rt-14-dev
  xvfb xauth xdotool xclip openbox  # the window under a virtual display, as on a desktop
  desktop-file-utils
  appstream  # appstreamcli, only to check the software centre's entry
  libfreexl-dev  # numora-cli import: the ministry's fixed-line .xls files
  libzip-dev  # numora-cli import: the .xlsx files are zip archives
  libexpat1-dev  # numora-cli import: the XML inside the .xlsx files
  python3-openpyxl  # tests/import/make_fixtures.py: the .xlsx fixtures and bench files
  python3-xlwt  # tests/import/make_fixtures.py: the .xls fixtures and bench files
  zlib1g-dev  # the import tests deflate an archive of their own
  libmicrohttpd-dev  # the HTTP server of numora-cli serve
  libcurl4-openssl-dev  # the HTTP client of the service's tests
)
# --bench: also what the benchmarks run beside Numora. A web server is no
# part of building, testing or using Numora, so it is installed only when
# asked for. --package: also the tools that build and check the .deb.
for option in "$@"; do
  case "$option" in
    --bench) packages+=(wrk nginx-light) ;;  # bench/serve_bench: the load, and a static file served beside the service
    --package) packages+=(lintian dpkg-dev desktop-file-utils file) ;;  # scripts/package.sh
    *) echo "usage: scripts/install-deps.sh [--bench] [--package]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: these packages are missing and neither root nor sudo is available:" >&2
  echo "  ${missing[*]}" >&2
  echo "Run this script as root (su -c 'bash scripts/install-deps.sh')." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
