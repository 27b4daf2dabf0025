#!/usr/bin/env bash
# make install and make uninstall (the Makefile sets the folders; make deb stages with it too).
#
#   scripts/install.sh install BUILD    copies the programs from BUILD and the files Varn ships
#   scripts/install.sh uninstall [BUILD]  removes what the install put there
#
# The folders come from the environment: BINDIR (the programs), DATADIR (Varn's own folder:
# the personalities, their guide with its charts, the bench positions), MANDIR (the manual
# pages' root, section 6 below it), DOCDIR (the README); DESTDIR, when set, is put in front of
# each (a staging root, as packagers use it).
#
# The install writes DATADIR/installed.txt: every file and link it wrote and every folder
# it had to make. Uninstall removes those, the folders deepest first and only while empty,
# so a folder that was there before (BINDIR is often shared) or that holds files of the
# user's stays. Installing again over an install keeps the earlier entries. Without that
# record, uninstall removes only the files that are this tree's own (the programs those of
# BUILD), never another path.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DESTDIR=${DESTDIR:-}
for v in BINDIR DATADIR MANDIR DOCDIR; do
  [ -n "${!v:-}" ] || { echo "install.sh: $v is not set" >&2; exit 2; }
  case ${!v} in /*) ;; *) echo "install.sh: $v must be an absolute path, not ${!v}" >&2; exit 2 ;; esac
done
MANIFEST=$DATADIR/installed.txt
umask 022

# What is installed, one "KIND<tab>SOURCE<tab>DESTINATION" a line (a path may hold spaces):
# KIND prog (mode 755), file (644) or link (SOURCE is the link's target, relative to its
# folder). BUILD is only read by install.
items() {
  local build=${1:-} p f
  item() { printf '%s\t%s\t%s\n' "$@"; }
  for p in varn64 varn32 varn-tool; do item prog "$build/$p" "$BINDIR/$p"; done
  for f in "$ROOT"/personalities/*.txt; do
    item file "$f" "$DATADIR/personalities/${f##*/}"
  done
  # The guide names the personality files as personalities/NAME.txt and its charts by their
  # bare names: both hold beside it.
  item file "$ROOT/docs/personalities.md" "$DATADIR/personalities.md"
  for f in "$ROOT"/docs/*.svg; do item file "$f" "$DATADIR/${f##*/}"; done
  item file "$ROOT/tests/data/search/bench.txt" "$DATADIR/bench.txt"
  item file "$ROOT/man/varn64.6" "$MANDIR/man6/varn64.6"
  item link varn64.6 "$MANDIR/man6/varn32.6"
  item file "$ROOT/man/varn-tool.6" "$MANDIR/man6/varn-tool.6"
  item file "$ROOT/README.md" "$DOCDIR/README.md"
}

# Makes folder $1 (an installed path) below DESTDIR and prints each folder it had to make,
# the outermost first. DESTDIR itself, made as install -d makes it when it is not there yet,
# is no installed folder: the walk up ends at "/".
make_folder() {
  local dir=$1 missing=()
  while [ "$dir" != / ] && [ "$dir" != . ] && [ ! -d "$DESTDIR$dir" ]; do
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
  while IFS=$'\t' read -r kind src dest; do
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

# Whether INSTALLED ($3) is what this tree installs as KIND ($1) from SOURCE ($2): the same
# bytes, or the same link.
ours() {
  case $1 in
    link) [ -L "$3" ] && [ "$(readlink "$3")" = "$2" ] ;;
    *) [ -f "$3" ] && [ ! -L "$3" ] && cmp -s "$2" "$3" ;;
  esac
}

uninstall_all() {
  local build=${1:-} kind src path list
  if [ -f "$DESTDIR$MANIFEST" ]; then
    list=$(cat "$DESTDIR$MANIFEST")
  else
    # An install without its record: of the paths this tree installs, those that hold what
    # it installs there (the programs as built in BUILD), and Varn's own folders while empty.
    # Whatever else is at those paths is not known to be Varn's and stays.
    echo "no $DESTDIR$MANIFEST: removing the files this tree installs" >&2
    list=$(while IFS=$'\t' read -r kind src path; do
             if ours "$kind" "$src" "$DESTDIR$path"; then
               echo "$kind $path"
             elif [ -e "$DESTDIR$path" ] || [ -L "$DESTDIR$path" ]; then
               echo "  kept $path: not the file this tree installs" >&2
             fi
           done < <(items "$build")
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
  uninstall) [ $# -le 2 ] || { echo "usage: scripts/install.sh uninstall [BUILD]" >&2; exit 2; }
             uninstall_all "${2:-}" ;;
  *) echo "usage: scripts/install.sh install BUILD | uninstall [BUILD]" >&2; exit 2 ;;
esac
