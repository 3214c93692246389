#!/usr/bin/env bash
# Builds the Debian package: build/release/kalido_<version>_amd64.deb.
# Install it with: apt install ./build/release/kalido_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target Kalido kalido_translations -j "$(nproc)"
cd build/release
cpack -G DEB
ls "$PWD"/kalido_*_amd64.deb
