#!/bin/sh
# make install into a scratch DESTDIR with the default layout, the installed programs run from
# there (away from the source tree), then make uninstall with the same settings. Then the
# awkward paths: an install into a DESTDIR that does not exist yet, from a source tree whose
# path holds a space, under a PREFIX that holds one, and an uninstall without the install's
# record that must leave every file it did not install.
#
#   tests/install/install_test.sh SOURCE_TREE
#
# The programs are the ones already built: make runs with the build's own settings
# (build/release-settings), finds them up to date, and the installed copies must be the very
# same files.
set -eu
root=$1
build=$root/build
work=$(mktemp -d "${TMPDIR:-/tmp}/varn-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/root
log=$work/make.log
fail() { echo "FAIL: $*" >&2; exit 1; }

settings=$(cat "$build/release-settings") || fail "no $build/release-settings: build with make first"
pgo=${settings#PGO=}
pgo=${pgo%% *}
flags=${settings#*CMAKE_FLAGS=}
# Run from make test, ctest's environment carries the outer make's job server, which is not ours.
unset MAKEFLAGS MFLAGS MAKELEVEL
run_make() {
  make -C "$root" "$@" DESTDIR="$stage" PGO="$pgo" CMAKE_FLAGS="$flags" >"$log" 2>&1 ||
    { cat "$log" >&2; fail "make $*"; }
}

# A prefix that exists already, with a program of someone else's in its bin folder: the
# uninstall must leave both.
mkdir -p "$stage/usr/local/bin"
echo '#!/bin/sh' >"$stage/usr/local/bin/other"

run_make install
bin=$stage/usr/local/bin
data=$stage/usr/local/share/varn
man6=$stage/usr/local/share/man/man6
for p in varn64 varn32 varn-tool; do
  cmp -s "$build/$p" "$bin/$p" || fail "$bin/$p is not the built $build/$p"
done
for f in "$root"/personalities/*.txt; do
  cmp -s "$f" "$data/personalities/${f##*/}" || fail "personality ${f##*/} not installed"
done
for f in "$root"/docs/personalities.md "$root"/docs/*.svg; do
  cmp -s "$f" "$data/${f##*/}" || fail "guide file ${f##*/} not installed"
done
for f in varn64.6 varn32.6 varn-tool.6 ../../doc/varn/README.md; do
  [ -f "$man6/$f" ] || fail "$man6/$f not installed"
done
[ "$(readlink "$man6/varn32.6")" = varn64.6 ] || fail "varn32.6 is not a link to varn64.6"

# Each engine answers the interface's first two commands.
cd "$work"
for p in varn64 varn32; do
  reply=$(printf 'uci\nisready\nquit\n' | "$bin/$p" 2>/dev/null)
  for want in "id name Varn${p#varn} " uciok readyok; do
    case $reply in *"$want"*) ;; *) fail "$p does not answer \"$want\": $reply" ;; esac
  done
done

# A relative personality path is read against the engine's working folder.
reply=$(cd "$data" &&
        printf 'setoption name personalityFile value personalities/default.txt\nquit\n' |
        "$bin/varn64" 2>/dev/null)
case $reply in
  *"info string 43 parameters changed out of 43 total"*) ;;
  *) fail "relative personalities/default.txt from $data: $reply" ;;
esac

# The installed varn-tool benches the installed varn64 on the installed positions, with the
# installed default.txt given by its absolute path: the node signature of the build.
"$build/varn-tool" bench "$build/varn64" >"$work/built.txt" 2>&1 ||
  { cat "$work/built.txt" >&2; fail "bench of the built varn64"; }
"$bin/varn-tool" bench -personality "$data/personalities/default.txt" "$bin/varn64" \
  >"$work/installed.txt" 2>&1 || { cat "$work/installed.txt" >&2; fail "installed bench"; }
grep -q "positions from $bin/../share/varn/bench.txt$" "$work/installed.txt" ||
  fail "the installed bench did not read $data/bench.txt: $(head -1 "$work/installed.txt")"
want=$(grep '^signature ' "$work/built.txt")
got=$(grep '^signature ' "$work/installed.txt" || true)
[ -n "$want" ] && [ "$got" = "$want" ] || fail "installed: \"$got\", built: \"$want\""
echo "installed varn64 with default.txt: $got"

run_make uninstall
left=$(cd "$stage" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = "./usr ./usr/local ./usr/local/bin ./usr/local/bin/other " ] ||
  fail "after make uninstall: $left"
echo "install and uninstall: ok"

# The awkward paths. The source tree is reached through a link whose name holds a space (make
# itself cannot run from such a path: the install script is run from it as make runs it);
# each run is bounded in time, since the fault to catch is a script that never ends.
spaced="$work/source tree"
ln -s "$root" "$spaced"
stage="$work/new stage/root"  # not there yet
prefix="/opt/my varn"
DESTDIR=$stage BINDIR="$prefix/bin" DATADIR="$prefix/share/varn" MANDIR="$prefix/share/man" \
  DOCDIR="$prefix/share/doc/varn" timeout 120 "$spaced/scripts/install.sh" install "$spaced/build" \
  >"$log" 2>&1 || { cat "$log" >&2; fail "install.sh from \"$spaced\" into \"$stage\""; }
bin=$stage$prefix/bin
data=$stage$prefix/share/varn
for p in varn64 varn32 varn-tool; do
  cmp -s "$build/$p" "$bin/$p" || fail "\"$bin/$p\" is not the built $build/$p"
done
for f in "$root"/personalities/*.txt; do
  cmp -s "$f" "$data/personalities/${f##*/}" || fail "personality ${f##*/} not installed under \"$prefix\""
done
[ "$(head -2 "$data/installed.txt")" = "$(printf 'dir /opt\ndir %s' "$prefix")" ] ||
  fail "the record does not start with the folders made: $(head -2 "$data/installed.txt")"

# Without the record, under the PREFIX with a space, by make: a file named as the PREFIX cut at
# its space, and an installed file the user has since changed, are not what this tree
# installs; both stay, and every file the install wrote goes.
rm "$data/installed.txt"
echo "someone else's" >"$stage/opt/my"
echo "my own weights" >"$data/personalities/default.txt"
timeout 120 make -C "$root" uninstall DESTDIR="$stage" PREFIX="$prefix" >"$log" 2>&1 ||
  { cat "$log" >&2; fail "make uninstall PREFIX=\"$prefix\" without installed.txt"; }
left=$(cd "$stage" && find . \( -type f -o -type l \) | LC_ALL=C sort | tr '\n' '|')
[ "$left" = "./opt/my|./opt/my varn/share/varn/personalities/default.txt|" ] ||
  fail "after make uninstall without installed.txt: $left"
[ "$(cat "$stage/opt/my")" = "someone else's" ] || fail "/opt/my changed"
echo "a new DESTDIR, a source path and a PREFIX with spaces, uninstall without its record: ok"
