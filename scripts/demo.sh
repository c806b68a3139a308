#!/usr/bin/env bash
# Installs what is missing, builds the client, creates the embedded demo database (once) and starts the client on it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OPS_BUILD_DIR:-$here/build}"

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target ops-client ops-demo-data

demo="$build/demo"
mkdir -p "$demo/config/物业管理Tessel2011"
if [ ! -f "$demo/demo.db" ]; then
  "$build/src/app/ops-demo-data" --out "$demo/demo.db"
fi
# The demo's own settings store, so the user's real database settings are left alone.
cat > "$demo/config/物业管理Tessel2011/物业管理Tessel2011.ini" <<INI
[DBConfig]
Provider=SQLite
Svr=$demo/demo.db
UID=
PWD=
DBname=
INI
export XDG_CONFIG_HOME="$demo/config"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the client under Xvfb (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/src/app/ops-client"
fi
exec "$build/src/app/ops-client"
