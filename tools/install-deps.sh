#!/bin/sh
# Installs the Debian packages the project needs to build, test and run,
# when any of them is missing. As root it runs apt-get itself; otherwise it
# prints the command to run and fails.
set -eu

# clang-19 builds the fuzz targets: Debian 12's default clang 14 does not see
# std::expected in the system's C++ library. The Debian package reads its
# dependencies with dpkg-shlibdeps (dpkg-dev, file); the install test checks
# the desktop entry, the AppStream metadata and the manual pages with
# desktop-file-validate, appstreamcli and man. The page for the browser is
# built by the same clang-19 for wasm32-wasi, with Debian's WebAssembly C
# and C++ libraries and lld-19, and tried in a headless chromium driven by
# selenium; its drawing tests (GoogleTest built from Debian's googletest
# sources) and benchmark run under Node.js's WASI.
packages="
cmake ninja-build g++ make pkg-config
libsdl2-dev libgtest-dev libbenchmark-dev libpng-dev libgif-dev
netpbm xvfb xdotool x11-apps
clang-19 libclang-rt-19-dev
lld-19 wasi-libc libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32
chromium chromium-driver python3 python3-selenium nodejs googletest
dpkg-dev file desktop-file-utils appstream man-db groff-base
"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages:$missing" >&2
  echo "Install them with: sudo apt-get install -y$missing" >&2
  exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends $missing
