#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots: every page in English, German and French, the
# language menu and the photo page after Start! found no photos. The running show
# (docs/screenshots/show.png) is taken by hand under Xvfb, as the README says.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kalido_screenshots kalido_translations
QT_QPA_PLATFORM=offscreen build/default/tests/app/kalido_screenshots docs/screenshots
