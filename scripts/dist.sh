#!/usr/bin/env bash
# Builds both targets in release form and writes the packages:
#   dist/qx-<version>-win32.zip         the programs, qxrts.dll, the run-time
#                                       DLLs they import with their licence
#                                       texts, message files, README.txt
#   dist/qx-<version>-linux-i386.tar.gz cmake --install of linux-i386:
#                                       bin/, lib/, share/qx/, share/doc/qx/
# Each unpacks into one directory named like the archive. What goes in is
# decided by the install rules (cmake/install.cmake); this script adds the
# DLLs that the win32 files import from the compiler's run-time, and fails
# when one of their imports is neither shipped nor part of Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export WINEDEBUG=-all

build_release() {  # build dir, toolchain file
  local dir=$1 toolchain=$2
  echo "== dist: release build in $dir"
  mkdir -p "$(dirname "$dir")"
  if ! cmake -S . -B "$dir" -G Ninja -DQX_WERROR=ON -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
       -DCMAKE_BUILD_TYPE=Release >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"
    return 1
  fi
  cmake --build "$dir" --target qx_package_files
}

cache_value() {  # build dir, variable
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# Names of the DLLs a PE file imports, one a line.
pe_imports() {
  "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

# DLLs of Windows itself, which a package never ships.
is_windows_dll() {
  local name=${1,,}
  case $name in
    api-ms-win-*|ext-ms-win-*) return 0 ;;
  esac
  case " kernel32.dll user32.dll advapi32.dll msvcrt.dll ntdll.dll shell32.dll gdi32.dll \
ole32.dll oleaut32.dll ws2_32.dll shlwapi.dll version.dll winmm.dll psapi.dll bcrypt.dll \
comdlg32.dll comctl32.dll imm32.dll secur32.dll crypt32.dll dbghelp.dll " in
    *" $name "*) return 0 ;;
  esac
  return 1
}

# Where the compiler keeps a run-time DLL, or nothing.
compiler_dll() {
  local found
  found=$("$cxx" -print-file-name="$1")
  if [ -f "$found" ]; then echo "$found"; return; fi
  found=$("$cxx" -print-sysroot 2>/dev/null)/lib/$1
  if [ -f "$found" ]; then echo "$found"; return; fi
  found=/usr/$machine/lib/$1
  if [ -f "$found" ]; then echo "$found"; fi
}

crlf() {  # source, target: the text with CR LF line ends
  sed 's/\r*$/\r/' "$1" >"$2"
}

# Adds to the win32 tree every DLL its files import that the compiler
# supplies, until nothing new is needed, and the licence texts of those DLLs
# (the copyright file of the Debian package that holds each, and every
# common licence text it refers to).
add_runtime_dlls() {  # package directory
  local pkg=$1 changed=1 file name dll
  while [ $changed -eq 1 ]; do
    changed=0
    for file in "$pkg"/*.exe "$pkg"/*.dll; do
      while read -r name; do
        [ -e "$pkg/$name" ] && continue
        is_windows_dll "$name" && continue
        dll=$(compiler_dll "$name")
        if [ -z "$dll" ]; then
          echo "dist: $(basename "$file") imports $name, which is neither shipped nor part of Windows" >&2
          return 1
        fi
        cp "$dll" "$pkg/$name"
        "$strip" --strip-debug "$pkg/$name"
        shipped_dlls+=("$name")
        changed=1
      done < <(pe_imports "$file")
    done
  done
  mkdir -p "$pkg/licences"
  local list="$pkg/licences/LIST.txt.lf" package doc text
  : >"$list"
  for name in "${shipped_dlls[@]}"; do
    dll=$(readlink -f "$(compiler_dll "$name")")
    package=$(dpkg-query -S "$dll" 2>/dev/null | head -n 1 | cut -d: -f1)
    doc=$(readlink -f "/usr/share/doc/$package/copyright" 2>/dev/null || true)
    if [ -z "$package" ] || [ ! -f "$doc" ]; then
      echo "dist: no licence text found for $name ($dll)" >&2
      return 1
    fi
    crlf "$doc" "$pkg/licences/$package.txt"
    local also=""
    # A name that is a link to another text (GPL to GPL-3) ships that text.
    for text in $(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*' "$doc" |
                  xargs -r readlink -e | sort -u); do
      crlf "$text" "$pkg/licences/$(basename "$text").txt"
      also+=" $(basename "$text").txt"
    done
    printf '%-22s %s.txt%s\n' "$name" "$package" "${also:+ (with$also)}" >>"$list"
  done
  crlf "$list" "$pkg/licences/LIST.txt"
  rm "$list"
}

# Writes the archive of one package directory: its files in name order.
pack() {  # package name, archive, tar flags, format
  (cd "$stage" && find "$1" -type f | LC_ALL=C sort >"$1.files" &&
   cmake -E tar "$3" "$2" --format="$4" --files-from="$1.files")
}

root=$PWD
mkdir -p dist
rm -f dist/qx-*-win32.zip dist/qx-*-linux-i386.tar.gz
stage=$root/build/dist-stage
rm -rf "$stage"
mkdir -p "$stage"

build_release build/dist-linux-i386 cmake/linux-i386.cmake
version=$(cache_value build/dist-linux-i386 CMAKE_PROJECT_VERSION)
[ -n "$version" ] || { echo "dist: no project version in the linux-i386 cache" >&2; exit 1; }
linux=qx-$version-linux-i386
cmake --install build/dist-linux-i386 --prefix "$stage/$linux" --strip >/dev/null
pack "$linux" "$root/dist/$linux.tar.gz" czf gnutar

build_release build/dist-win32 cmake/win32.cmake
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' build/dist-win32/CMakeFiles/*/CMakeCXXCompiler.cmake)
objdump=$(cache_value build/dist-win32 CMAKE_OBJDUMP)
strip=$(cache_value build/dist-win32 CMAKE_STRIP)
machine=$("$cxx" -dumpmachine)
win32=qx-$version-win32
cmake --install build/dist-win32 --prefix "$stage/$win32" --strip >/dev/null
shipped_dlls=()
add_runtime_dlls "$stage/$win32"
pack "$win32" "$root/dist/$win32.zip" cf zip

for archive in "dist/$linux.tar.gz" "dist/$win32.zip"; do
  echo "== dist: $archive"
  cmake -E tar tvf "$archive"
done
