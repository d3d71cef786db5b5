#!/usr/bin/env bash
# Set-up, build, then open the bundled sample town map in the map view.
# Extra arguments go to the program (another .vtd file, --quit-after-load).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/normal -j "$jobs" --target mapview

if [ $# -eq 0 ]; then
  set -- examples/sample-town.vtd
fi
exec build/normal/tools/mapview/mapview "$@"
