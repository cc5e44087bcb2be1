#!/usr/bin/env bash
# Installs every Debian package the engine needs to build, run and test.
# Only missing packages are installed; the package lists are refreshed once
# when a package cannot be found.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libsdl2-dev libx11-dev libepoxy-dev libopenal-dev
  liblua5.1-0-dev lua-expat lua-socket libtinyxml-dev
  libfreetype-dev zlib1g-dev libvorbis-dev libogg-dev libjpeg-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  xvfb xauth openbox libgl1-mesa-dri libegl-dev mesa-utils fonts-dejavu-core
  libgtest-dev libgmock-dev ccache
)

# One query for all packages; a package dpkg does not know is not listed.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '/ install ok installed$/ { print $1 }' || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  grep -qx "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
install() { $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; }
if ! install; then
  $SUDO apt-get update
  install
fi
