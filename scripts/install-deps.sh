#!/usr/bin/env bash
# Installs from Debian's packages whatever the build, the tests and the demo need.
# Idempotent: packages already present are skipped, apt is not touched when nothing is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc qt6-translations-l10n qt6-charts-dev libqt6opengl6-dev
  libsqlite3-dev sqlite3 libicu-dev
  libxlsxwriter-dev
  unixodbc unixodbc-dev odbcinst tdsodbc libsqliteodbc
  googletest libgtest-dev libbenchmark-dev
  fonts-wqy-microhei
  xvfb xauth
  python3 python3-openpyxl
  poppler-utils
  dpkg-dev file init-system-helpers
  lintian desktop-file-utils appstream man-db scrot
  libcpp-httplib-dev libssl-dev libjs-chart.js
  chromium chromium-driver python3-selenium
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The ODBC drivers must be registered with unixODBC (their packages do it unless told otherwise).
if ! odbcinst -q -d -n FreeTDS >/dev/null 2>&1; then
  $SUDO odbcinst -i -d -f /usr/share/tdsodbc/odbcinst.ini
fi
if ! odbcinst -q -d -n SQLite3 >/dev/null 2>&1; then
  $SUDO odbcinst -i -d -f /usr/share/sqliteodbc/unixodbc.ini
fi
