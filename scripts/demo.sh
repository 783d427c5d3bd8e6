#!/usr/bin/env bash
# Builds the Linux target and runs the bundled sample and the tools.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/linux-i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/linux-i386 --target showargs mkassoc cvthdr libfront qxfile fake_link
bash samples/demo.sh build/linux-i386/bin build/linux-i386/bin/fake_link
