# Cross-builds 64-bit Windows programs with Debian's mingw-w64 (the posix
# thread model, which std::thread needs). The dependencies come from the
# sysroot scripts/build-windows.sh builds; VELL_WIN_SYSROOT names it. The
# dependencies are built with this file too; the project adds Wine as its
# emulator (cmake/windows/WineEmulator.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELL_MINGW}-windres)
set(CMAKE_AR /usr/bin/${VELL_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${VELL_MINGW}-ranlib CACHE FILEPATH "")

if(NOT VELL_WIN_SYSROOT AND DEFINED ENV{VELL_WIN_SYSROOT})
  set(VELL_WIN_SYSROOT $ENV{VELL_WIN_SYSROOT})
endif()
if(NOT VELL_WIN_SYSROOT)
  message(FATAL_ERROR "mingw-w64 toolchain: set VELL_WIN_SYSROOT to the Windows dependency sysroot "
                      "(scripts/build-windows.sh builds it)")
endif()
# try_compile projects re-read this file without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELL_WIN_SYSROOT)

set(CMAKE_FIND_ROOT_PATH ${VELL_WIN_SYSROOT} /usr/${VELL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Host-only headers (Vulkan, SPIR-V) are linked into the sysroot, so the
# project's bare <vulkan/vulkan.h> and -lgsm resolve as they do in /usr.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${VELL_WIN_SYSROOT}/include)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${VELL_WIN_SYSROOT}/include)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-L${VELL_WIN_SYSROOT}/lib")
endforeach()
