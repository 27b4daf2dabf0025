#!/usr/bin/env bash
# make install and make uninstall (the Makefile sets the folders; make deb stages with it too).
#
#   scripts/install.sh install BUILD    copies the programs from BUILD and the files Varn ships
#   scripts/install.sh uninstall        removes what the install put there
#
# The folders come from the environment: BINDIR (the programs), DATADIR (Varn's own folder:
# the personalities, their guide with its charts, the bench positions), MANDIR (the manual
# pages' root, section 6 below it), DOCDIR (the README); DESTDIR, when set, is put in front of
# each (a staging root, as packagers use it).
#
# The install writes DATADIR/installed.txt: every file and link it wrote and every folder
# it had to make. Uninstall removes those, the folders deepest first and only while empty,
# so a folder that was there before (BINDIR is often shared) or that holds files of the
# user's stays. Installing again over an install keeps the earlier entries.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DESTDIR=${DESTDIR:-}
for v in BINDIR DATADIR MANDIR DOCDIR; do
  [ -n "${!v:-}" ] || { echo "install.sh: $v is not set" >&2; exit 2; }
  case ${!v} in /*) ;; *) echo "install.sh: $v must be an absolute path, not ${!v}" >&2; exit 2 ;; esac
done
MANIFEST=$DATADIR/installed.txt
umask 022

# What is installed, one "KIND SOURCE DESTINATION" a line: KIND prog (mode 755), file (644) or
# link (SOURCE is the link's target, relative to its folder). BUILD is only read by install.
items() {
  local build=${1:-}
  for p in varn64 varn32 varn-tool; do echo "prog $build/$p $BINDIR/$p"; done
  for f in "$ROOT"/personalities/*.txt; do
    echo "file $f $DATADIR/personalities/${f##*/}"
  done
  # The guide names the personality files as personalities/NAME.txt and its charts by their
  # bare names: both hold beside it.
  echo "file $ROOT/docs/personalities.md $DATADIR/personalities.md"
  for f in "$ROOT"/docs/*.svg; do echo "file $f $DATADIR/${f##*/}"; done
  echo "file $ROOT/tests/data/search/bench.txt $DATADIR/bench.txt"
  echo "file $ROOT/man/varn64.6 $MANDIR/man6/varn64.6"
  echo "link varn64.6 $MANDIR/man6/varn32.6"
  echo "file $ROOT/man/varn-tool.6 $MANDIR/man6/varn-tool.6"
  echo "file $ROOT/README.md $DOCDIR/README.md"
}

# Makes folder $1 (an installed path) below DESTDIR and prints each folder it had to make,
# the outermost first.
make_folder() {
  local dir=$1 missing=()
  while [ ! -d "$DESTDIR$dir" ]; do
    missing=("$dir" "${missing[@]}")
    dir=$(dirname "$dir")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  install -d -m 755 "$DESTDIR$1"
  printf 'dir %s\n' "${missing[@]}"
}

install_all() {
  local build=$1 kind src dest
  for p in varn64 varn32 varn-tool; do
    [ -x "$build/$p" ] || { echo "install.sh: no program $build/$p (run make first)" >&2; exit 1; }
  done
  record=$(mktemp)  # global: the exit trap outlives this function
  trap 'rm -f "$record"' EXIT
  [ -f "$DESTDIR$MANIFEST" ] && cat "$DESTDIR$MANIFEST" >"$record"
  make_folder "$(dirname "$MANIFEST")" >>"$record"
  while read -r kind src dest; do
    make_folder "$(dirname "$dest")" >>"$record"
    case $kind in
      prog) install -m 755 "$src" "$DESTDIR$dest" ;;
      file) install -m 644 "$src" "$DESTDIR$dest" ;;
      link) ln -sfn "$src" "$DESTDIR$dest" ;;
    esac
    echo "$kind $dest" >>"$record"
    echo "  $dest"
  done < <(items "$build")
  echo "file $MANIFEST" >>"$record"
  awk '!seen[$0]++' "$record" >"$DESTDIR$MANIFEST"
  chmod 644 "$DESTDIR$MANIFEST"
}

uninstall_all() {
  local kind path list
  if [ -f "$DESTDIR$MANIFEST" ]; then
    list=$(cat "$DESTDIR$MANIFEST")
  else
    # An install without its record: the files of this tree's list and Varn's own folders.
    echo "no $DESTDIR$MANIFEST: removing the files this tree installs" >&2
    list=$(items | awk '{print $1, $3}'; echo "file $MANIFEST"
           printf 'dir %s\n' "$DATADIR/personalities" "$DATADIR" "$DOCDIR")
  fi
  while read -r kind path; do
    case $kind in
      prog | file | link)
        if [ -e "$DESTDIR$path" ] || [ -L "$DESTDIR$path" ]; then
          rm -f "$DESTDIR$path"
          echo "  removed $path"
        fi ;;
    esac
  done <<<"$list"
  # Deepest first: a folder sorts after every path inside it.
  while read -r kind path; do
    [ "$kind" = dir ] && [ -d "$DESTDIR$path" ] || continue
    if rmdir "$DESTDIR$path" 2>/dev/null; then
      echo "  removed $path/"
    else
      echo "  kept $path/: not empty" >&2
    fi
  done < <(grep "^dir " <<<"$list" | LC_ALL=C sort -r -k2)
}

case ${1:-} in
  install) [ $# -eq 2 ] || { echo "usage: scripts/install.sh install BUILD" >&2; exit 2; }
           install_all "$2" ;;
  uninstall) uninstall_all ;;
  *) echo "usage: scripts/install.sh install BUILD | uninstall" >&2; exit 2 ;;
esac
