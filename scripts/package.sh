#!/usr/bin/env bash
# Builds the Debian package of Numora and checks it: installs what is missing
# (the build dependencies, and lintian, dpkg-dev and desktop-file-utils),
# builds a release in build-package/ with Debian's hardening flags, validates
# the menu entry, runs cpack and then lintian on the package.
#   scripts/package.sh      -> build-package/numora_<version>_<arch>.deb
# Exits non-zero when the build fails, the menu entry is invalid or lintian
# reports an error; lintian's warnings are shown but do not fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-package"

bash "$root/scripts/install-deps.sh"
tools=(lintian dpkg-dev desktop-file-utils file)
missing=()
for p in "${tools[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "package: missing ${missing[*]}, and neither root nor sudo is available" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian's compiler and linker flags (hardening included), as a package build
# from a Debian source package would get them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNUMORA_BUILD_TESTS=OFF -DNUMORA_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" --parallel "$(nproc)" >&2

desktop-file-validate "$root/packaging/numora.desktop"

rm -f "$build"/numora_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/numora_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

echo "== lintian $(basename "$deb")"
lintian --fail-on error "$deb" || {
  echo "package: lintian found errors in $deb" >&2
  exit 1
}
echo "$deb"
