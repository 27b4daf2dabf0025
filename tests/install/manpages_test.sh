#!/bin/sh
# The manual pages in man/.
#
#   tests/install/manpages_test.sh render SOURCE_TREE
#       each page formats without a warning, through man -l where man-db is there, and
#       groff's own check (-ww) where groff is; neither there: skipped (status 77)
#   tests/install/manpages_test.sh usage SOURCE_TREE VARN_TOOL VARN64
#       varn-tool(6) has one subsection per command of the program's command list, and each
#       holds a tagged paragraph for exactly the options that command's printed usage names;
#       both pages carry the version the engine reports
set -eu
mode=$1
root=$(cd "$2" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

render() {
  checked=""
  for page in "$root"/man/*.6; do
    if command -v man >/dev/null 2>&1; then
      out=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
        fail "man -l $page: $out"
      [ -z "$out" ] || fail "man -l $page warns: $out"
      checked="man"
    fi
    if command -v groff >/dev/null 2>&1; then
      out=$(LC_ALL=C groff -ww -man -z "$page" 2>&1) || fail "groff $page: $out"
      [ -z "$out" ] || fail "groff warns on $page: $out"
      checked="$checked groff"
    fi
  done
  if [ -z "$checked" ]; then
    echo "SKIPPED: neither man nor groff on this machine (Debian's man-db or groff-base)"
    exit 77
  fi
  echo "manual pages render without warnings ($checked)"
}

# The options named in a usage text on standard input, one a line.
options_of() {
  grep -oE '(^|[][ (,])-[a-z][a-z0-9-]*' | sed 's/^[^-]*//' | LC_ALL=C sort -u
}

usage() {
  tool=$(cd "$(dirname "$1")" && pwd)/${1##*/}
  engine=$(cd "$(dirname "$2")" && pwd)/${2##*/}
  page=$root/man/varn-tool.6
  work=$(mktemp -d "${TMPDIR:-/tmp}/varn-manpages-test.XXXXXX")
  trap 'rm -rf "$work"' EXIT

  # "COMMAND OPTION" and "COMMAND" lines from the page: the .SS headings of COMMANDS and the
  # option words of the tag line after each .TP.
  awk '/^\.SH/ { inside = ($2 == "COMMANDS"); command = ""; next }
       inside && /^\.SS/ { command = $2; print command; next }
       inside && /^\.TP/ { tag = 1; next }
       tag { tag = 0; line = $0; gsub(/\\-/, "-", line)
             while (match(line, /(^|[ "])-[a-z][a-z0-9-]*/)) {
               word = substr(line, RSTART, RLENGTH); sub(/^[ "]/, "", word)
               print command, word; line = substr(line, RSTART + RLENGTH) } }' "$page" |
    LC_ALL=C sort -u >"$work/page.txt"

  # The same from the program: its command list (no arguments), then each command's own
  # usage, which it prints for an option it does not know (run where it can write nothing of
  # use, with no input). A command that prints none has the options of its list entry.
  cd "$work"
  status=0
  "$tool" 2>"$work/commands.txt" >/dev/null || status=$?
  [ "$status" = 2 ] || fail "$tool without arguments: status $status, not 2"
  sed -n '/^commands:/,$p' "$work/commands.txt" | sed 1d | awk '{print $1}' >"$work/names.txt"
  [ -s "$work/names.txt" ] || fail "no command list from $tool"
  probe=-no-such-option
  : >"$work/program.txt"
  while read -r command; do
    echo "$command" >>"$work/program.txt"
    {
      grep -E "^  $command( |\$)" "$work/commands.txt" | sed "s/^  $command//"
      timeout 20 "$tool" "$command" $probe $probe $probe </dev/null 2>&1 >/dev/null |
        sed -n '/usage:/,$p' || true
    } | options_of | grep -vx -- "$probe" | sed "s/^/$command /" >>"$work/program.txt" || true
  done <"$work/names.txt"
  LC_ALL=C sort -u -o "$work/program.txt" "$work/program.txt"

  if ! cmp -s "$work/program.txt" "$work/page.txt"; then
    echo "varn-tool's usage and man/varn-tool.6 differ (< only in the usage, > only in the page):" >&2
    diff "$work/program.txt" "$work/page.txt" | grep '^[<>]' >&2
    exit 1
  fi
  echo "varn-tool(6): $(wc -l <"$work/names.txt") commands, $(grep -c ' ' "$work/page.txt") options, as the usage names them"

  version=$(printf 'uci\nquit\n' | "$engine" 2>/dev/null | sed -n 's/^id name [^ ]* //p')
  [ -n "$version" ] || fail "no version from $engine"
  for page in "$root"/man/*.6; do
    grep -q "^\.TH .* \"Varn $version\" " "$page" || fail "$page: not the version \"Varn $version\""
  done
}

case $mode in
  render) render ;;
  usage) usage "$3" "$4" ;;
  *) fail "mode render or usage, not $mode" ;;
esac
