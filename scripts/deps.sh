#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
pkgs=(cmake g++ make pkg-config nlohmann-json3-dev libsdl2-dev libsdl2-image-dev
      libsdl2-ttf-dev libpng-dev fonts-dejavu-core googletest libgtest-dev libbenchmark-dev libbox2d-dev)
# `scripts/deps.sh balance` adds what the balance tool needs to draw its chart.
[ "${1:-}" = "balance" ] && pkgs+=(python3 python3-matplotlib)
# `scripts/deps.sh bench` adds what make bench needs: its table script and a virtual display
# for timing the window.
[ "${1:-}" = "bench" ] && pkgs+=(python3 xvfb xauth)
# `scripts/deps.sh fuzz` adds clang and its libFuzzer runtime, for the fuzz targets.
[ "${1:-}" = "fuzz" ] && pkgs+=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
