#!/usr/bin/env bash
# Installs what the page needs, builds it with emscripten into build/web/
# (the page is build/web/index.html) and serves it on 127.0.0.1:8000.
#   bash tools/web.sh            build, then serve until Ctrl-C
#   bash tools/web.sh --build    build only
#   ORX_WEB_PORT=N               serve on another port
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-} in
  "" | --build) ;;
  *) echo "usage: bash tools/web.sh [--build]" >&2; exit 2 ;;
esac
bash tools/setup-debian.sh web
# Debian's emscripten looks for its acorn among Debian's node modules, which
# a Node.js from elsewhere does not search.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
echo "The page is $(pwd)/build/web/index.html"
[ "${1:-}" = --build ] && exit 0
exec node web/serve.mjs --root build/web --port "${ORX_WEB_PORT:-8000}"
