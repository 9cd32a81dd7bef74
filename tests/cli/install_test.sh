#!/usr/bin/env bash
# cmake --install into a DESTDIR, the manual through groff, and the .deb: built, its
# contents listed, installed into a scratch root, nameconv --version run from there.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
src=$1 build=$2 version=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nameconv-install.XXXXXX")
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== the manual"
warnings=$(groff -ww -z -man "$src/nameconv.1" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
grep -q "^\.TH NAMECONV 1 \"[^\"]*\" \"nameconv $version\"" "$src/nameconv.1" ||
  fail "the manual's .TH line does not name version $version"
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$src/nameconv.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns: $warnings"
fi

echo "== cmake --install into a DESTDIR"
if [ ! -w "$build" ]; then
  # cmake --install always writes its install_manifest.txt there.
  echo "SKIP: the build folder $build is not writable by this user"; exit 77
fi
DESTDIR="$scratch/dest" cmake --install "$build" --prefix /opt/nc >"$scratch/install.log"
(cd "$scratch/dest" && find . -type f -o -type l | sort) >"$scratch/files"
expected=(./opt/nc/bin/nameconv ./opt/nc/share/man/man1/nameconv.1
          ./opt/nc/share/doc/nameconv/README.md
          ./opt/nc/share/doc/nameconv/examples/94EAST.DAT
          "./opt/nc/share/doc/nameconv/examples/94 North Division.dat"
          ./opt/nc/share/doc/nameconv/examples/ARCHIVE/EARLY/94EARLY.DAT
          ./opt/nc/share/doc/nameconv/examples/94LOCKED.DAT)
for f in "${expected[@]}"; do
  grep -qxF "$f" "$scratch/files" || fail "not installed: $f"
done
examples=$(cd "$src/examples" && find . -type f | wc -l)
installed=$(grep -c "^./opt/nc/share/doc/nameconv/examples/" "$scratch/files")
[ "$examples" -eq "$installed" ] || fail "$installed of $examples examples installed"
other=$(grep -v -e "^./opt/nc/share/doc/nameconv/" -e "^./opt/nc/bin/nameconv$" \
  -e "^./opt/nc/share/man/man1/nameconv.1$" "$scratch/files" || true)
[ -z "$other" ] || fail "installed besides: $other"
[ -x "$scratch/dest/opt/nc/bin/nameconv" ] || fail "the program is not executable"
[ "$(stat -c %a "$scratch/dest/opt/nc/share/doc/nameconv/examples/94LOCKED.DAT")" = 444 ] ||
  fail "94LOCKED.DAT is not installed read-only"
[ "$("$scratch/dest/opt/nc/bin/nameconv" --version)" = "nameconv $version" ] || fail "--version"

echo "== the .deb"
if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: dpkg-deb is not installed (Debian package dpkg)"; exit 77
fi
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log") ||
  { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
debs=("$scratch"/pkg/nameconv_"$version"_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "no nameconv_${version}_*.deb made: $(ls "$scratch/pkg")"
dpkg-deb -c "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = nameconv ] || fail "Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version field"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer field"
description=$(dpkg-deb -f "$deb" Description)
[ "$(echo "$description" | wc -l)" -ge 3 ] || fail "no long description: $description"
# Depends: none for the static program; computed (dpkg-shlibdeps) when it links libraries.
depends=$(dpkg-deb -f "$deb" Depends)
if readelf -d "$build/nameconv" | grep -q NEEDED; then
  [ -n "$depends" ] || fail "a program that links libraries, and no Depends field"
else
  [ -z "$depends" ] || fail "a static program that depends on: $depends"
fi
listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/nameconv ./usr/share/man/man1/nameconv.1 ./usr/share/doc/nameconv/README.md \
         ./usr/share/doc/nameconv/examples/94LOCKED.DAT; do
  echo "$listing" | grep -qF " $f" || fail "the package lacks $f"
done

root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root holds no other package: the libraries a sanitizer build depends on
# are the host's own.
dpkg --root="$root" --force-not-root --force-script-chrootless --force-depends --log=/dev/null \
  --no-triggers -i "$deb" >/dev/null 2>"$scratch/dpkg.log" || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
out=$(PATH="$root/usr/bin:/usr/bin:/bin" nameconv --version)
[ "$out" = "nameconv $version" ] || fail "installed nameconv --version said: $out"
echo "installed into a scratch root; nameconv --version: $out"
