#!/usr/bin/env bash
# Builds the Windows dependencies from Debian 12 source packages into one
# sysroot: SDL2, shaderc (with its own glslang and SPIRV-Tools), SPIRV-Cross,
# libgsm, the OpenXR loader and googletest. Usage: build-deps.sh DIR JOBS
# DIR/sysroot receives the result; DIR/src and DIR/build are scratch.
# The caller (scripts/build-windows.sh) keys DIR by a hash of this file, the
# patches and the toolchain file, so any change here rebuilds everything.
set -euo pipefail
dir=$1
jobs=$2
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$here/../mingw-w64.cmake
src=$dir/src
build=$dir/build
sysroot=$dir/sysroot
export VELL_WIN_SYSROOT=$sysroot
mkdir -p "$src" "$build" "$sysroot/include" "$sysroot/lib" "$sysroot/bin"

# Unpacks a source package into src/NAME once. --skip-patches gives the
# upstream tree where Debian's patches would point the build at system libs.
unpack() {
  local package=$1 name=$2 patches=${3:-}
  [ -d "$src/$name" ] && return 0
  (cd "$src" && apt-get source --download-only -qq "$package" >/dev/null &&
     dpkg-source -x $patches "$(ls ${package}_*.dsc | tail -1)" "$name" >/dev/null 2>&1) || {
    echo "build-deps: cannot fetch the Debian source package $package (are deb-src lines configured? scripts/install-deps.sh --windows adds them)" >&2
    exit 1
  }
}

# Configures, builds and installs one CMake project into the sysroot.
cmake_install() {
  local name=$1 source=$2; shift 2
  local start=$SECONDS
  cmake -S "$source" -B "$build/$name" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELL_WIN_SYSROOT="$sysroot" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot" "$@" >"$build/$name.configure.log" 2>&1 || {
    echo "build-deps: configuring $name failed; see $build/$name.configure.log" >&2; exit 1; }
  cmake --build "$build/$name" -j"$jobs" >"$build/$name.build.log" 2>&1 || {
    echo "build-deps: building $name failed; see $build/$name.build.log" >&2; exit 1; }
  cmake --install "$build/$name" >"$build/$name.install.log" 2>&1 || {
    echo "build-deps: installing $name failed; see $build/$name.install.log" >&2; exit 1; }
  echo "build-deps: $name $((SECONDS - start)) s"
}

# Vulkan and SPIR-V headers are the host's (header-only, the same on every
# platform); the loader is Wine's or the system's vulkan-1.dll, linked through
# an import library made from its export table.
ln -sfn /usr/include/vulkan "$sysroot/include/vulkan"
ln -sfn /usr/include/vk_video "$sysroot/include/vk_video"
mkdir -p "$build/vulkan"
(cd "$build/vulkan" && gendef - /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/vulkan-1.dll > vulkan-1.def 2>/dev/null)
x86_64-w64-mingw32-dlltool -d "$build/vulkan/vulkan-1.def" -D vulkan-1.dll -l "$sysroot/lib/libvulkan-1.a"

unpack libsdl2 sdl2
unpack shaderc shaderc --skip-patches
unpack glslang glslang
unpack spirv-tools spirv-tools
unpack spirv-cross spirv-cross
unpack libgsm libgsm
unpack openxr-sdk-source openxr
unpack libjsoncpp jsoncpp

# libgsm has a plain Makefile; its objects are built with Debian's defines.
start=$SECONDS
mkdir -p "$build/libgsm"
for unit in add code decode gsm_create gsm_decode gsm_destroy gsm_encode gsm_explode \
            gsm_implode gsm_option gsm_print long_term lpc preprocess rpe short_term table; do
  x86_64-w64-mingw32-gcc-posix -c -O2 -DSASR -DWAV49 -DNeedFunctionPrototypes=1 \
    -I"$src/libgsm/inc" -o "$build/libgsm/$unit.o" "$src/libgsm/src/$unit.c"
done
rm -f "$sysroot/lib/libgsm.a"
x86_64-w64-mingw32-ar rcs "$sysroot/lib/libgsm.a" "$build"/libgsm/*.o
cp "$src/libgsm/inc/gsm.h" "$sysroot/include/"
echo "build-deps: libgsm $((SECONDS - start)) s"

cmake_install sdl2 "$src/sdl2" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF

# shaderc builds glslang and SPIRV-Tools from third_party/ as one tree.
ln -sfn "$src/glslang" "$src/shaderc/third_party/glslang"
ln -sfn "$src/spirv-tools" "$src/shaderc/third_party/spirv-tools"
mkdir -p "$build/spirv-headers/include"
ln -sfn /usr/include/spirv "$build/spirv-headers/include/spirv"
cmake_install shaderc "$src/shaderc" \
  -DSHADERC_SKIP_TESTS=ON -DSHADERC_SKIP_EXAMPLES=ON -DSHADERC_SKIP_COPYRIGHT_CHECK=ON \
  -DSPIRV-Headers_SOURCE_DIR="$build/spirv-headers" -DSPIRV_SKIP_EXECUTABLES=ON -DSPIRV_SKIP_TESTS=ON \
  -DSPIRV_WERROR=OFF -DENABLE_GLSLANG_BINARIES=OFF -DENABLE_CTEST=OFF -DBUILD_TESTING=OFF

cmake_install spirv-cross "$src/spirv-cross" \
  -DSPIRV_CROSS_SHARED=ON -DSPIRV_CROSS_CLI=OFF -DSPIRV_CROSS_ENABLE_TESTS=OFF

# Debian strips the loader's bundled jsoncpp; Debian's own jsoncpp source
# takes its place.
if [ ! -e "$src/openxr/.vell-patched" ]; then
  mkdir -p "$src/openxr/src/external"
  ln -sfn "$src/jsoncpp" "$src/openxr/src/external/jsoncpp"
  for p in "$here"/patches/openxr-*.patch; do (cd "$src/openxr" && patch -p1 -s < "$p"); done
  touch "$src/openxr/.vell-patched"
fi
cmake_install openxr "$src/openxr" -DBUILD_LOADER=ON -DDYNAMIC_LOADER=ON -DBUILD_TESTS=OFF \
  -DBUILD_API_LAYERS=OFF -DBUILD_CONFORMANCE_TESTS=OFF -DBUILD_WITH_SYSTEM_JSONCPP=OFF

# googletest's source comes with the host's googletest package.
cmake_install googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF
