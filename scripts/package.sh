#!/usr/bin/env bash
# Installs what is missing, builds the programs (without tests or benchmarks, with Debian's hardening flags
# from dpkg-buildflags) in build-package/, writes the Debian package ops-client_<version>_amd64.deb there and
# checks it with lintian.
# Usage: scripts/package.sh        (OPS_PACKAGE_BUILD_DIR overrides the build folder)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OPS_PACKAGE_BUILD_DIR:-$here/build-package}"

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOPS_BUILD_TESTS=OFF -DOPS_BUILD_BENCH=OFF \
  -DOPS_DPKG_BUILDFLAGS=ON
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB)
deb="$(ls -t "$build"/ops-client_*_amd64.deb | head -n 1)"
echo "package: $deb"
dpkg-deb -f "$deb" Package Version Depends
lintian -I --pedantic --fail-on error,warning "$deb"
