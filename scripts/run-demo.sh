#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo content and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/tools/make-content ] && [ -x build/app/game ]; then
  build/tools/make-content demo
  cd demo && exec ../build/app/game
fi
exec build/kit/kit-showcase
