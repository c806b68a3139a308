#!/usr/bin/env bash
# Installs what is missing, builds every program (the client, ops-report, ops-web, ops-demo-data and the SQLite
# extension), creates the embedded demo database (once), says how to start ops-web on it and starts the client on it.
# On a desktop the client opens as usual (log in as 1001/1001, see docs/guide.md); the script ends with the client.
# Without a display (a server, a container, CI) there is nothing to show the client on: the script then starts it on
# a virtual display (Xvfb), saves a picture of it as build/demo/demo-screenshot.png, stops it and exits.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OPS_BUILD_DIR:-$here/build}"

bash "$here/scripts/install-deps.sh"
# configured as scripts/test.sh configures it, so that the tests' build reuses everything built here
# a compiler cache, where one is installed, makes a rebuild of unchanged files cheap
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOPS_WERROR=ON "${launcher[@]}"
cmake --build "$build" -j"$(nproc)" --target ops-client ops-report ops-web ops-demo-data ops_sqlite

demo="$build/demo"
mkdir -p "$demo/config/物业管理Tessel2011"
if [ ! -f "$demo/demo.db" ]; then
  "$build/src/app/ops-demo-data" --out "$demo/demo.db"
fi
# The demo's own settings store, so the user's real database settings are left alone.
settings="$demo/config/物业管理Tessel2011/物业管理Tessel2011.ini"
cat > "$settings" <<INI
[DBConfig]
Provider=SQLite
Svr=$demo/demo.db
UID=
PWD=
DBname=
INI
chmod 600 "$settings"
export XDG_CONFIG_HOME="$demo/config"
# ops-web serves until it is stopped, so the script only says how to start it
echo "demo: the reports in a browser: start  $build/src/app/ops-web --db $demo/demo.db --port 8080" >&2
echo "demo: then open http://127.0.0.1:8080/ and log in as 1001, password 1001 (Ctrl+C stops ops-web)" >&2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  shot="$demo/demo-screenshot.png"
  echo "demo: no display here, so the client cannot be used interactively. Starting it on a virtual display (Xvfb)" >&2
  echo "demo: to take a picture of it, then stopping it. Run scripts/demo.sh on a desktop to work with the client." >&2
  rm -f "$shot"
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    "$1" & client=$!
    sleep 4   # the login window is up well within this
    for i in $(seq 1 20); do scrot -o "$2" 2>/dev/null && [ -s "$2" ] && break; sleep 0.5; done
    kill "$client" 2>/dev/null || true
    wait "$client" 2>/dev/null || true' _ "$build/src/app/ops-client" "$shot"
  if [ ! -s "$shot" ]; then
    echo "demo: no picture was taken" >&2
    exit 1
  fi
  echo "demo: the client ran on the demo database; its picture is $shot"
  exit 0
fi
exec "$build/src/app/ops-client"
