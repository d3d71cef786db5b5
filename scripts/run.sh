#!/usr/bin/env bash
# Set-up, build, register the control library for the user, then open the
# bundled sample town map in the viewer. Extra arguments go to the viewer
# (another .vtd file in place of the sample).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/normal -j "$jobs" --target velmora tvrx regserver

# The viewer's main window cannot be made without the map control.
build/normal/tools/regserver/regserver build/normal/ActiveX/libtvrx.so

if [ $# -eq 0 ]; then
  set -- examples/sample-town.vtd
fi
exec build/normal/viewer/app/velmora "$@"
