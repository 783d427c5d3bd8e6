#!/usr/bin/env bash
# Checks the include lines of the sources against the layers: a file
# includes only headers of its own layer and of the layers below it, names
# them by their path from the top of the tree (never "../"), and only the
# platform layer includes the operating system's headers. The build refuses
# most such includes already (cmake/layers.cmake); this names every one.
set -uo pipefail
cd "$(dirname "$0")/.."

# The layers each layer may include, its own first.
allowed_for() {
  case $1 in
    platform) echo "platform" ;;
    runtime) echo "runtime platform" ;;
    library) echo "library runtime platform" ;;
    console) echo "console runtime platform" ;;
    filehandler/module) echo "filehandler library runtime platform" ;;
    filehandler) echo "filehandler library runtime platform" ;;
    tools/*) echo "$1 filehandler console library runtime platform" ;;
  esac
}

os_headers='windows\.h|winbase\.h|winnt\.h|unistd\.h|fcntl\.h|dlfcn\.h|termios\.h|pthread\.h|io\.h|direct\.h|sys/[a-z_]+\.h|poll\.h|dirent\.h|pwd\.h|spawn\.h|pty\.h'

faults=0
report() {
  echo "$1"
  faults=$((faults + 1))
}

layer_of() {
  case $1 in
    tools/* | filehandler/module/*) echo "$1" | cut -d/ -f1-2 ;;
    *) echo "${1%%/*}" ;;
  esac
}

while IFS= read -r file; do
  layer=$(layer_of "$file")
  allowed=$(allowed_for "$layer")
  while IFS= read -r line; do
    number=${line%%:*}
    text=${line#*:}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      path=${BASH_REMATCH[1]}
      if [[ $path == ../* || $path == */../* || $path != */* ]]; then
        report "$file:$number: include \"$path\" by its path from the top of the tree"
        continue
      fi
      ok=0
      for lower in $allowed; do
        [[ $path == "$lower"/* ]] && ok=1 && break
      done
      # The module is a layer above the rest of the file handler.
      [[ $layer == filehandler && $path == filehandler/module/* ]] && ok=0
      [ $ok -eq 1 ] || report "$file:$number: $layer may not include \"$path\" (it may use: $allowed)"
    elif [[ $layer != platform && $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<($os_headers)\> ]]; then
      report "$file:$number: <${BASH_REMATCH[1]}> outside platform/"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(git ls-files --cached --others --exclude-standard -- platform runtime library console filehandler tools |
         grep -E '\.(h|cc|c)$')

if [ $faults -gt 0 ]; then
  echo "layers: $faults include(s) against the layers"
  exit 1
fi
echo "layers: every include follows the layers"
