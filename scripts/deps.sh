#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those missing.
# Idempotent: with everything present it changes nothing and needs no network.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build git python3 pkg-config lld
  clang libclang-rt-14-dev            # fuzz targets (libFuzzer) and sanitizer runtimes
  # testing and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libmimalloc-dev
  liblua5.4-dev                       # the script machine's benchmark baseline
  libglm-dev                          # reference maths of the animation tests
  # containers
  libboost1.81-dev
  # storage, network, formats
  libsqlite3-dev libcurl4-openssl-dev libssl-dev ca-certificates
  libicu-dev                          # store prices formatted as currency
  zlib1g-dev libbz2-dev lzma-dev libpng-dev libjsoncpp-dev libstb-dev libtommath-dev
  # window, GL and audio
  fonts-dejavu-core                   # text of the store screens' reference pictures
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri xvfb
  xdotool libx11-dev                  # the client program's own run under Xvfb, driven as a user
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
