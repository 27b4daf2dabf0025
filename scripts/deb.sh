#!/usr/bin/env bash
# make deb: a Debian package of the three programs, built with dpkg-deb.
#
#   scripts/deb.sh BUILD
#
# make install's own script lays the files out in Debian's layout for games (programs in
# /usr/games, data in /usr/share/games/varn, manual pages in /usr/share/man/man6, the README,
# copyright and changelog in /usr/share/doc/varn) below BUILD/deb/debian/varn; then what
# Debian asks of a package and a plain install does not do: stripped programs, compressed
# manual pages and documentation, the dependencies read off the programs by dpkg-shlibdeps,
# md5sums. The package is BUILD/varn_VERSION_amd64.deb; where lintian is there, its report
# follows, and an error in it fails the build. packaging/deb/ holds the control template,
# the copyright, the changelog (whose top entry gives the version) and the warnings lintian
# still gives, with the reasons.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
die() { echo "deb: $*" >&2; exit 1; }
[ $# -eq 1 ] || { echo "usage: scripts/deb.sh BUILD" >&2; exit 2; }
build=$(cd "$1" && pwd)
pkg=$ROOT/packaging/deb
work=$build/deb
stage=$work/debian/varn  # where dpkg-shlibdeps expects the package's files
export LC_ALL=C

# The upstream part of the changelog's version must be the one the engine reports.
version=$(dpkg-parsechangelog -l "$pkg/changelog" -S Version)
reported=$(printf 'uci\nquit\n' | "$build/varn64" 2>/dev/null | sed -n 's/^id name [^ ]* \([^ ]*\).*/\1/p')
[ "${version%-*}" = "$reported" ] ||
  die "packaging/deb/changelog is at $version, the engine reports $reported: add an entry"
# Every file of the package carries the changelog's date, so that a rebuild of the same
# programs gives the same package.
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$pkg/changelog" -S Timestamp)

rm -rf "$work"
mkdir -p "$stage"
DESTDIR=$stage BINDIR=/usr/games DATADIR=/usr/share/games/varn MANDIR=/usr/share/man \
  DOCDIR=/usr/share/doc/varn "$ROOT/scripts/install.sh" install "$build" >/dev/null
rm "$stage/usr/share/games/varn/installed.txt"  # dpkg keeps its own list

strip --strip-unneeded --remove-section=.comment --remove-section=.note \
  "$stage"/usr/games/varn64 "$stage"/usr/games/varn32 "$stage"/usr/games/varn-tool
man6=$stage/usr/share/man/man6
gzip -9n "$man6/varn64.6" "$man6/varn-tool.6"
rm "$man6/varn32.6"
ln -s varn64.6.gz "$man6/varn32.6.gz"
doc=$stage/usr/share/doc/varn
gzip -9n "$doc/README.md"
install -m 644 "$pkg/copyright" "$doc/copyright"
gzip -9n <"$pkg/changelog" >"$doc/changelog.Debian.gz"
chmod 644 "$doc/changelog.Debian.gz"

# The run-time libraries of both word sizes, as the shlibs of the installed libraries give
# them (varn32 needs the i386 C and C++ libraries of Debian's libc6-i386 and lib32stdc++6).
# dpkg-shlibdeps finds the package's root by its DEBIAN folder.
mkdir -p "$stage/DEBIAN"
printf 'Source: varn\n\nPackage: varn\nArchitecture: amd64\n' >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O debian/varn/usr/games/varn64 debian/varn/usr/games/varn32 \
            debian/varn/usr/games/varn-tool | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || die "dpkg-shlibdeps found no dependencies"

(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  "$pkg/control.in" >"$stage/DEBIAN/control"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

deb=$build/varn_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "deb: $deb"
echo "Depends: $depends"

if command -v lintian >/dev/null 2>&1; then
  # lintian exits non-zero on an error; the warnings are listed in packaging/deb/lintian.md.
  status=0
  lintian --tag-display-limit 0 "$deb" >"$build/varn.lintian" 2>&1 || status=$?
  if [ -s "$build/varn.lintian" ]; then cat "$build/varn.lintian"; else echo "lintian: nothing to report"; fi
  [ "$status" = 0 ] || die "lintian reports errors (status $status)"
else
  echo "deb: lintian is not installed; the package is not checked"
fi
