#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# Every package the project needs is listed here and nowhere else.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  libtinyxml-dev libjson-c-dev libpugixml-dev
  libboost-dev libboost-regex-dev libboost-filesystem-dev libboost-thread-dev
  uuid-dev libssl-dev libcurl4-openssl-dev
  libcpp-httplib-dev libpam0g-dev libcrypt-dev sblim-wbemcli
  libsystemd-dev libcli11-dev
  lintian systemd dpkg-dev file
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Packages are missing and this is not root: run as root or install them first." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
