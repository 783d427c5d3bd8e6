#!/usr/bin/env bash
# Unpacks the packages of scripts/dist.sh into a fresh temporary directory
# outside the tree and runs every program of each there (the win32 one under
# Wine, in a Wine prefix of its own), checking exit codes, output and the
# files written. The runs see an empty directory where the source tree is
# (a private mount namespace covers it), so nothing they need can come from
# build/.
#
#   scripts/dist_smoke.sh [linux.tar.gz win32.zip]   (default: those in dist/)
#
# A program added to the packages needs its smoke_<name> case below: a
# program without one fails the run.
set -uo pipefail

# ---------------------------------------------------------------------------
# Inside the namespace: the checks.

failures=0
ok() { echo "ok   - $*"; }
fail() { echo "FAIL - $*"; failures=$((failures + 1)); }
check() {  # description, command...
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}

# Runs a program of the package under test with the output in $out and the
# exit code in $rc.
run() {  # program, arguments...
  local program=$1
  shift
  if [ "$target" = win32 ]; then
    out=$(wine "$pkg/$program.exe" "$@" 2>&1)
  else
    out=$("$pkg/bin/$program" "$@" 2>&1)
  fi
  rc=$?
}

has() { grep -qE -- "$1" <<<"$out"; }
crlf_lines() {  # file: the number of lines, when every one ends in CR LF
  local all cr
  all=$(wc -l <"$1")
  cr=$(grep -c $'\r$' "$1")
  [ "$all" -eq "$cr" ] && echo "$all"
}

smoke_mkassoc() {
  mkdir -p "$work/mkassoc/data" && cd "$work/mkassoc" || return
  run mkassoc data 'C:\Program Files\TOOLS'
  check "$target mkassoc: exit code 0 (was $rc)" [ "$rc" -eq 0 ]
  local dat=data/QXEXPL.DAT
  check "$target mkassoc: QXEXPL.DAT holds eight CR LF lines" \
    [ "$(crlf_lines "$dat" 2>/dev/null)" = 8 ]
  check "$target mkassoc: the paths are rooted at the installation directory" \
    grep -qF 'C:\Program Files\TOOLS' "$dat"
  run mkassoc missing/dir 'C:\TOOLS'
  check "$target mkassoc: an unwritable data directory ends with -1 (was $rc)" [ "$rc" -eq 255 ]
  check "$target mkassoc: ... and writes nothing" [ ! -e missing ]
}

smoke_cvthdr() {
  mkdir -p "$work/cvthdr" && cd "$work/cvthdr" || return
  cp "$inputs/sample.h" . || return
  run cvthdr sample.h
  check "$target cvthdr: exit code 0 (was $rc)" [ "$rc" -eq 0 ]
  check "$target cvthdr: the macro constant" grep -qE '78 +MAX-ITEMS +value +64\.' sample.cpy
  check "$target cvthdr: the enumerator" grep -qE '78 +green +value +4\.' sample.cpy
  check "$target cvthdr: the function entry" grep -qE 'entry draw-point std-conv using' sample.cpy
  cp sample.cpy "$tmp/sample.$target.cpy"
  # The messages come from the package's message file.
  run cvthdr -Z sample.h
  check "$target cvthdr: an unknown option ends with 1 (was $rc)" [ "$rc" -eq 1 ]
  check "$target cvthdr: ... with its message and the option list" \
    eval 'has "Unknown option letter Z" && has "^-q +end with return code"'
  # A copy without the message file says so: the message above was the
  # package's own.
  local bare=$tmp/bare-$target
  cp -r "$pkg" "$bare" && find "$bare" -name cvthdr.lng -delete
  local saved=$pkg
  pkg=$bare
  run cvthdr -Z sample.h
  pkg=$saved
  check "$target cvthdr: without cvthdr.lng it cannot access its message file" \
    has "FATAL ERROR -- Cannot access message file"
  if [ "$target" = linux-i386 ]; then
    # Through a symbolic link the library and the message file are still found.
    mkdir -p "$tmp/links" && ln -sf "$pkg/bin/cvthdr" "$tmp/links/cvthdr"
    out=$("$tmp/links/cvthdr" -Z 2>&1)
    rc=$?
    check "$target cvthdr: started through a symbolic link, the same (was $rc)" \
      eval '[ "$rc" -eq 1 ] && has "Unknown option letter Z"'
  fi
}

smoke_libfront() {
  mkdir -p "$work/libfront" && cd "$work/libfront" || return
  local linker=$inputs/linker-$target
  export QX_FAKE_LINK_EXIT=3
  if [ "$target" = win32 ]; then
    out=$(WINEPATH="Z:${linker//\//\\}" wine "$pkg/libfront.exe" /OUT:x.lib a.obj "b c.obj" 2>&1)
  else
    out=$(PATH="$linker:$PATH" "$pkg/bin/libfront" /OUT:x.lib a.obj "b c.obj" 2>&1)
  fi
  rc=$?
  check "$target libfront: the linker's exit code (was $rc)" [ "$rc" -eq 3 ]
  check "$target libfront: the linker ran" has "link.exe ran"
  check "$target libfront: the linker got -lib and the arguments" \
    [ "$(tr -d '\r' <link.log 2>/dev/null)" = $'-lib\n/OUT:x.lib\na.obj\nb c.obj' ]
  rm -f link.log
  unset QX_FAKE_LINK_EXIT
  run libfront a.obj
  check "$target libfront: without a linker, exit code 1 (was $rc)" [ "$rc" -eq 1 ]
  check "$target libfront: ... and no linker ran" [ ! -e link.log ]
}

# Standard output alone (Wine may write notes of its own on standard error).
qxfile_dump() {
  if [ "$target" = win32 ]; then
    wine "$pkg/qxfile.exe" dump c.dat 2>/dev/null | tr -d '\r'
  else
    "$pkg/bin/qxfile" dump c.dat 2>/dev/null
  fi
}

smoke_qxfile() {
  mkdir -p "$work/qxfile" && cd "$work/qxfile" || return
  printf '000002beta\n000001alpha\n000003gamma\n' >in.txt
  run qxfile load c.dat --keys 0:6 --length 20 --from in.txt
  check "$target qxfile: load, exit code 0 (was $rc)" [ "$rc" -eq 0 ]
  run qxfile verify c.dat
  check "$target qxfile: a fresh file verifies clean (was $rc)" \
    eval '[ "$rc" -eq 0 ] && has "clean \(3 records"'
  local before
  before=$(qxfile_dump)
  check "$target qxfile: dump in key order, on standard output alone" \
    [ "$before" = $'000001alpha\n000002beta\n000003gamma' ]
  truncate -s -1024 c.idx  # the last node lost
  run qxfile verify c.dat
  check "$target qxfile: a truncated index is damaged, exit code 1 (was $rc)" \
    eval '[ "$rc" -eq 1 ] && has "outside the index file"'
  run qxfile rebuild c.dat
  check "$target qxfile: rebuild, exit code 0 (was $rc)" [ "$rc" -eq 0 ]
  run qxfile verify c.dat
  check "$target qxfile: clean again after the rebuild (was $rc)" [ "$rc" -eq 0 ]
  check "$target qxfile: the same records" [ "$(qxfile_dump)" = "$before" ]
  run qxfile info nothing.dat
  check "$target qxfile: a missing file, exit code 2 (was $rc)" [ "$rc" -eq 2 ]
}

# The programs of a package, by name.
programs_of() {
  if [ "$target" = win32 ]; then
    for p in "$pkg"/*.exe; do basename "$p" .exe; done
  else
    for p in "$pkg"/bin/*; do basename "$p"; done
  fi
}

smoke_package() {  # target, package directory
  target=$1
  pkg=$2
  work=$tmp/work-$target
  echo "== smoke: $target from $pkg"
  if [ "$target" = win32 ]; then
    check "win32: the run-time library and the message file" \
      test -f "$pkg/qxrts.dll" -a -f "$pkg/cvthdr.lng" -a -f "$pkg/licences/LIST.txt"
    check "win32: README.txt in CR LF" [ -n "$(crlf_lines "$pkg/README.txt")" ]
    local dll text
    for dll in "$pkg"/lib*.dll; do
      text=$(tr -d '\r' <"$pkg/licences/LIST.txt" | awk -v d="$(basename "$dll")" '$1 == d {print $2}')
      check "win32: the licence of $(basename "$dll") is shipped" test -n "$text" -a -f "$pkg/licences/$text"
    done
    readme=$pkg/README.txt
  else
    check "linux-i386: the library, the message file and the README" \
      test -f "$pkg/lib/libqxrts.so" -a -f "$pkg/share/qx/cvthdr.lng" -a -f "$pkg/share/doc/qx/README"
    readme=$pkg/share/doc/qx/README
  fi
  check "$target: the README names version $version" grep -q "^qx $version for" "$readme"
  local program found=0
  for program in $(programs_of); do
    found=$((found + 1))
    if declare -F "smoke_$program" >/dev/null; then
      "smoke_$program"
    else
      fail "$target: no smoke case for $program"
    fi
  done
  check "$target: the package holds programs" [ "$found" -gt 0 ]
}

inside() {  # tree, temporary directory, version, linux package, win32 package
  local tree=$1
  tmp=$2
  version=$3
  shift
  inputs=$tmp/inputs
  mount -t tmpfs -o size=1m qx-smoke-hidden "$tree" || { echo "smoke: cannot hide $tree"; exit 1; }
  check "the source tree is out of sight" [ -z "$(ls -A "$tree")" ]
  export WINEPREFIX=$tmp/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset WINEPATH COBDIR LD_LIBRARY_PATH
  smoke_package linux-i386 "$3"
  wineboot -i >/dev/null 2>&1
  smoke_package win32 "$4"
  wineserver -k >/dev/null 2>&1
  check "both packages' cvthdr wrote the same copy file" \
    cmp -s "$tmp/sample.linux-i386.cpy" "$tmp/sample.win32.cpy"
  echo "smoke: $failures failed"
  [ "$failures" -eq 0 ]
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
  exit
fi

# ---------------------------------------------------------------------------
# Outside: unpack, prepare the inputs, then the checks with the tree hidden.

cd "$(dirname "$0")/.."
tree=$(pwd -P)
version=$(sed -n 's/^project(qx VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
linux_archive=$(realpath "${1:-dist/qx-$version-linux-i386.tar.gz}")
win32_archive=$(realpath "${2:-dist/qx-$version-win32.zip}")
for archive in "$linux_archive" "$win32_archive"; do
  [ -f "$archive" ] || { echo "smoke: no $archive (make dist writes it)"; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/qx-smoke.XXXXXX")
tmp=$(realpath "$tmp")
trap 'rm -rf "$tmp"' EXIT
case "$tmp/" in
  "$tree"/*|*/build/*) echo "smoke: $tmp is inside the tree or a build directory"; exit 1 ;;
esac

mkdir -p "$tmp/unpacked" "$tmp/inputs"
(cd "$tmp/unpacked" && cmake -E tar xf "$linux_archive" && cmake -E tar xf "$win32_archive") || exit 1
cp samples/headers/sample.h "$tmp/inputs/"
cp "$0" "$tmp/inputs/dist_smoke.sh"

# The stand-in linker: writes its arguments to link.log in the current
# directory, says that it ran and ends with QX_FAKE_LINK_EXIT.
cat >"$tmp/inputs/link.c" <<'EOF'
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char **argv) {
  FILE *log = fopen("link.log", "w");
  if (!log) return 99;
  for (int i = 1; i < argc; ++i) fprintf(log, "%s\n", argv[i]);
  fclose(log);
  puts("link.exe ran");
  const char *code = getenv("QX_FAKE_LINK_EXIT");
  return code ? atoi(code) : 0;
}
EOF
mkdir -p "$tmp/inputs/linker-linux-i386" "$tmp/inputs/linker-win32"
gcc -m32 -o "$tmp/inputs/linker-linux-i386/link.exe" "$tmp/inputs/link.c" || exit 1
i686-w64-mingw32-gcc -o "$tmp/inputs/linker-win32/link.exe" "$tmp/inputs/link.c" || exit 1

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
unshare --mount "${as_root[@]}" bash "$tmp/inputs/dist_smoke.sh" --inside "$tree" "$tmp" "$version" \
  "$tmp/unpacked/$(basename "$linux_archive" .tar.gz)" "$tmp/unpacked/$(basename "$win32_archive" .zip)"
