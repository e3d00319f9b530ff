#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo content into build/demo
# and starts the game there.
#   scripts/run-demo.sh            keeps existing demo content (saves, settings)
#   scripts/run-demo.sh --fresh    makes the demo content again first
#   scripts/run-demo.sh --plain    the same, with plain folders instead of archives
set -euo pipefail
cd "$(dirname "$0")/.."
fresh=0
plain=()
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    --plain) fresh=1; plain=(--plain) ;;
    *) echo "usage: scripts/run-demo.sh [--fresh] [--plain]" >&2; exit 2 ;;
  esac
done
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target game_app make-content
if [ "$fresh" = 1 ] || [ ! -f build/demo/Description ]; then
  rm -rf build/demo
  build/tools/make-content "${plain[@]}" build/demo
fi
cd build/demo
exec ../app/game
