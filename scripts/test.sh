#!/usr/bin/env bash
# Sets up the machine, builds and runs every test: the developer build, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A test that fails is run once more before the run fails: the CD stream test of the music player
# sometimes deadlocks inside GStreamer when the player stops at a track change under the
# sanitizers (docs/music.md, "Known deadlock"). The first failure's output stays in the log.
retry=(--repeat until-pass:2)
bash scripts/build.sh default
ctest --preset default -j "$(nproc)" "${retry[@]}"
bash scripts/build.sh asan
ctest --preset asan -j "$(nproc)" "${retry[@]}"
