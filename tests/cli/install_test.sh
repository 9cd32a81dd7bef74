#!/usr/bin/env bash
# cmake --install into a DESTDIR, the manual through groff, and the .deb: built, its
# contents and fields read and unpacked (dpkg-deb, as any user), nameconv --version run
# from there; with "dpkg", the .deb installed by dpkg into a scratch root (root only).
# Usage: install_test.sh SOURCE_DIR BUILD_DIR VERSION [dpkg]
set -euo pipefail
src=$1 build=$2 version=$3 mode=${4:-}
if [ "$mode" = dpkg ] && [ "$(id -u)" -ne 0 ]; then
  # dpkg -i wants ldconfig on PATH and writes into what it unpacked, read-only files too.
  echo "SKIP: dpkg -i into a scratch root needs root (the unpacked package is checked without)"; exit 77
fi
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

# A gzip file made with -n: no name, and a zero time stamp (bytes 4 to 7).
check_gzip() {
  [ "$(od -An -tx1 -j3 -N5 "$1" | tr -d ' ')" = 0000000000 ] || fail "$1 keeps a name or a time stamp"
  gzip -t "$1" || fail "$1 is no gzip file"
}

if [ "$mode" != dpkg ]; then
echo "== cmake --install into a DESTDIR"
if [ ! -w "$build" ]; then
  # cmake --install always writes its install_manifest.txt there.
  echo "SKIP: the build folder $build is not writable by this user"; exit 77
fi
DESTDIR="$scratch/dest" cmake --install "$build" --prefix /opt/nc >"$scratch/install.log"
(cd "$scratch/dest" && find . -type f -o -type l | sort) >"$scratch/files"
expected=(./opt/nc/bin/nameconv ./opt/nc/share/man/man1/nameconv.1.gz
          ./opt/nc/share/doc/nameconv/README.md ./opt/nc/share/doc/nameconv/copyright
          ./opt/nc/share/doc/nameconv/changelog.gz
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
  -e "^./opt/nc/share/man/man1/nameconv.1.gz$" "$scratch/files" || true)
[ -z "$other" ] || fail "installed besides: $other"
[ -x "$scratch/dest/opt/nc/bin/nameconv" ] || fail "the program is not executable"
[ "$(stat -c %a "$scratch/dest/opt/nc/share/doc/nameconv/examples/94LOCKED.DAT")" = 444 ] ||
  fail "94LOCKED.DAT is not installed read-only"
[ "$("$scratch/dest/opt/nc/bin/nameconv" --version)" = "nameconv $version" ] || fail "--version"
# The installed manual names the folder its README and examples went to.
manual=$scratch/dest/opt/nc/share/man/man1/nameconv.1.gz
check_gzip "$manual"
zcat "$manual" | grep -q "/opt/nc/share/doc/nameconv/examples" || fail "the manual does not name /opt/nc/share/doc/nameconv/examples"
zcat "$manual" | grep -q "/usr/share/doc" && fail "the manual installed under /opt/nc names /usr/share/doc"
zcat "$manual" | sed 's|/opt/nc/share/doc/nameconv|/usr/share/doc/nameconv|g' | cmp -s - "$src/nameconv.1" ||
  fail "the installed manual differs from nameconv.1 in more than the folder"
# The licence, in Debian's form, says what LICENSE says.
copyright=$scratch/dest/opt/nc/share/doc/nameconv/copyright
grep -qx "License: Expat" "$copyright" || fail "copyright: no Expat (MIT) licence"
grep -v -e '^MIT License$' -e '^Copyright' -e '^$' "$src/LICENSE" | sed 's/^/ /' >"$scratch/licence"
grep -qF -f "$scratch/licence" "$copyright" || fail "copyright: not the text of LICENSE"
[ "$(grep -cxF -f "$scratch/licence" "$copyright")" -eq "$(wc -l <"$scratch/licence")" ] ||
  fail "copyright lacks lines of LICENSE"
check_gzip "$scratch/dest/opt/nc/share/doc/nameconv/changelog.gz"
zcat "$scratch/dest/opt/nc/share/doc/nameconv/changelog.gz" | head -1 | grep -q "^nameconv ($version) " ||
  fail "the changelog's first entry is not version $version"
fi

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
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "Section field: $(dpkg-deb -f "$deb" Section)"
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
for f in ./usr/bin/nameconv ./usr/share/man/man1/nameconv.1.gz ./usr/share/doc/nameconv/README.md \
         ./usr/share/doc/nameconv/copyright ./usr/share/doc/nameconv/changelog.gz \
         ./usr/share/doc/nameconv/examples/94LOCKED.DAT; do
  echo "$listing" | grep -qF " $f" || fail "the package lacks $f"
done

if [ "$mode" != dpkg ]; then
  # What dpkg would put in place, unpacked as any user.
  unpacked=$scratch/unpacked
  dpkg-deb -x "$deb" "$unpacked"
  [ "$(stat -c %a "$unpacked/usr/share/doc/nameconv/examples/94LOCKED.DAT")" = 444 ] ||
    fail "the package's 94LOCKED.DAT is not read-only"
  readelf -S "$unpacked/usr/bin/nameconv" | grep -q '\.symtab' && fail "the packaged program is not stripped"
  zcat "$unpacked/usr/share/man/man1/nameconv.1.gz" | cmp -s - "$src/nameconv.1" ||
    fail "the packaged manual differs from nameconv.1 (it installs under /usr)"
  out=$("$unpacked/usr/bin/nameconv" --version)
  [ "$out" = "nameconv $version" ] || fail "unpacked nameconv --version said: $out"
  echo "unpacked; nameconv --version: $out"
  exit 0
fi

root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root holds no other package: the libraries a sanitizer build depends on
# are the host's own.
PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --force-script-chrootless --force-depends --log=/dev/null \
  --no-triggers -i "$deb" >/dev/null 2>"$scratch/dpkg.log" || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
out=$(PATH="$root/usr/bin:/usr/bin:/bin" nameconv --version)
[ "$out" = "nameconv $version" ] || fail "installed nameconv --version said: $out"
echo "installed into a scratch root; nameconv --version: $out"
