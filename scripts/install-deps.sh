#!/usr/bin/env bash
# Installs every Debian package Vell needs to build, test and run. Idempotent:
# packages already present are skipped, and nothing is fetched when all are.
#   --windows  also the cross toolchain, Wine and what the Windows dependency
#              recipes need (source packages come through apt-get source).
set -euo pipefail

windows=0
for arg in "$@"; do
  case "$arg" in
    --windows) windows=1 ;;
    *) echo "install-deps: unknown option $arg (known: --windows)" >&2; exit 2 ;;
  esac
done

PACKAGES=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev
  libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers vulkan-tools
  libshaderc-dev glslang-dev spirv-tools libspirv-cross-c-shared-dev
  libgsm1-dev zlib1g-dev
  libopenxr-dev libopenxr-loader1 libopenxr-utils openxr-layer-corevalidation
  xvfb xauth x11-utils
  sox libsox-fmt-base ffmpeg
  clang libclang-rt-14-dev
  python3 python3-numpy
)
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  libz-mingw-w64-dev wine wine64 dpkg-dev ninja-build spirv-headers zip unzip python3-pil
)
if [ "$windows" = 1 ]; then PACKAGES+=("${WINDOWS_PACKAGES[@]}"); fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# apt-get source needs deb-src lines: the same mirrors as the binary packages.
src_list=/etc/apt/sources.list.d/vell-debian-src.sources
if [ "$windows" = 1 ] && [ ! -f "$src_list" ] && ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src_list" >/dev/null
  else
    grep -h '^deb .*debian\.org' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      | $SUDO tee /etc/apt/sources.list.d/vell-debian-src.list >/dev/null
  fi
  $SUDO apt-get update -qq
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
