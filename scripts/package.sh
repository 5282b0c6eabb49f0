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

bash "$root/scripts/install-deps.sh" --package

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

# What a desktop installation needs beyond the programs: the dictionary files
# built from the sample (so that no start rebuilds them), the software
# centre's entry, and Qt's Japanese texts.
contents=$(dpkg-deb --contents "$deb")
for path in usr/libexec/numora/numora-cli usr/share/numora/database.dat usr/share/numora/reverse.dat usr/share/numora/sources/carrier.txt usr/share/numora/format.txt \
            usr/share/metainfo/jp.example.numora.metainfo.xml; do
  if ! grep -q "\./$path\$" <<<"$contents"; then
    echo "package: $deb lacks /$path" >&2
    exit 1
  fi
done
if grep -q '\./usr/share/numora/carrier\.txt$' <<<"$contents"; then
  echo "package: /usr/share/numora/carrier.txt would rebuild the dictionaries at every start" >&2
  exit 1
fi
# The readers of the ministry's allocation files (numora-cli import) come
# from Debian: dpkg-shlibdeps must have found them.
for lib in libfreexl1 libzip4 libexpat1; do
  if ! dpkg-deb --field "$deb" Depends | grep -q "$lib"; then
    echo "package: $deb does not depend on $lib" >&2
    exit 1
  fi
done
if ! dpkg-deb --field "$deb" Depends | grep -q 'qt6-translations-l10n'; then
  echo "package: $deb does not depend on qt6-translations-l10n" >&2
  exit 1
fi

echo "== lintian $(basename "$deb")"
lintian --fail-on error "$deb" || {
  echo "package: lintian found errors in $deb" >&2
  exit 1
}
echo "$deb"
