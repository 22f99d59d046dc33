#!/usr/bin/env bash
# Installs every Debian package Vell needs to build, test and run. Idempotent:
# packages already present are skipped, and nothing is fetched when all are.
# While another install (an automatic update, say) holds the package locks it
# says so and waits for them, up to five minutes.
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
  libsdl2-dev libx11-dev libxtst-dev
  libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers vulkan-tools
  libshaderc-dev glslang-dev spirv-tools libspirv-cross-c-shared-dev
  libgsm1-dev zlib1g-dev
  libopenxr-dev libopenxr-loader1 libopenxr-utils openxr-layer-corevalidation
  xvfb xauth x11-utils xfonts-base
  sox libsox-fmt-base ffmpeg
  clang libclang-rt-14-dev clang-format
  python3 python3-numpy
  help2man dpkg-dev file lintian desktop-file-utils appstream man-db
)
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  libz-mingw-w64-dev wine wine64 ninja-build spirv-headers zip unzip python3-pil
)
if [ "$windows" = 1 ]; then PACKAGES+=("${WINDOWS_PACKAGES[@]}"); fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# apt waits for the frontend lock itself (the install's own lock timeout) but
# silently, and apt-get update does not wait for the lists' lock at all: both
# are watched here first, so the wait is said and covers both.
LOCK_TIMEOUT=300
APT_WAIT=(-o "DPkg::Lock::Timeout=$LOCK_TIMEOUT")
PACKAGE_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock)

# The process holding one of the package locks, or nothing. apt and dpkg lock
# with fcntl, which /proc/locks lists by device and inode.
package_lock_holder() {
  local lock inode
  for lock in "${PACKAGE_LOCKS[@]}"; do
    inode=$(stat -c %i "$lock" 2>/dev/null) || continue
    awk -v inode=":$inode" '$2 != "->" && substr($6, length($6) - length(inode) + 1) == inode { print $5; exit }' \
      /proc/locks 2>/dev/null
  done | head -n 1
}

wait_for_package_locks() {
  local holder waited=0
  while holder=$(package_lock_holder) && [ -n "$holder" ]; do
    if [ "$waited" = 0 ]; then
      echo "install-deps: waiting for the package lock, held by $(ps -o comm= -p "$holder" 2>/dev/null || echo process) (pid $holder): another install runs; up to $((LOCK_TIMEOUT / 60)) minutes" >&2
    elif [ "$waited" -ge "$LOCK_TIMEOUT" ]; then
      echo "install-deps: the package lock is still held after $LOCK_TIMEOUT s; run this again once the other install has finished" >&2
      exit 1
    fi
    sleep 1
    waited=$((waited + 1))
  done
  if [ "$waited" -gt 0 ]; then echo "install-deps: the package lock is free after $waited s" >&2; fi
}

# apt-get source needs deb-src lines: the same mirrors as the binary packages.
src_list=/etc/apt/sources.list.d/vell-debian-src.sources
if [ "$windows" = 1 ] && [ ! -f "$src_list" ] && ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src_list" >/dev/null
  else
    grep -h '^deb .*debian\.org' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      | $SUDO tee /etc/apt/sources.list.d/vell-debian-src.list >/dev/null
  fi
  wait_for_package_locks
  $SUDO apt-get "${APT_WAIT[@]}" update -qq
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
wait_for_package_locks
$SUDO apt-get "${APT_WAIT[@]}" update -qq
wait_for_package_locks
# Packages already installed are left at their version.
$SUDO apt-get "${APT_WAIT[@]}" install -y -qq --no-install-recommends --no-upgrade "${missing[@]}"
