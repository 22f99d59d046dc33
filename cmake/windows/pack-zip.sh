#!/usr/bin/env bash
# Packs the Windows programs into one zip: the programs and tools, the
# simulated OpenXR runtime with its manifest, every DLL they load that
# Windows itself does not ship, and README.txt.
# Usage: pack-zip.sh BUILD_DIR SYSROOT ZIP (its one folder is named as the zip)
set -euo pipefail
build=$1
sysroot=$2
zip=$3
here=$(cd "$(dirname "$0")" && pwd)
folder=$(basename "$zip" .zip)
stage=$build/zip/$folder
rm -rf "$build/zip" && mkdir -p "$stage"

programs=(demo_ovr demo_openvr demo_openxr songc songdump songrender bankc showcapture)
for name in "${programs[@]}"; do
  exe=$(find "$build" -name "$name.exe" -not -path "$build/zip/*" -print -quit)
  if [ -n "$exe" ]; then cp "$exe" "$stage/"; else echo "pack-zip: $name.exe is not built; left out"; fi
done

manifest=$(find "$build" -name vell-openxr-runtime.json -not -path "$build/zip/*" -print -quit)
if [ -n "$manifest" ]; then
  library=$(sed -n 's/.*"library_path" *: *"\([^"]*\)".*/\1/p' "$manifest")
  # Beside the programs: the runtime's own DLLs are then found the same way.
  cp "$manifest" "$(dirname "$manifest")/$library" "$stage/"
else
  echo "pack-zip: the simulated OpenXR runtime is not built; left out"
fi

# Every DLL named in an import table, found in the sysroot or the mingw
# runtime, and the DLLs those import in turn. Names found in neither are
# Windows' own (or the GPU driver's vulkan-1.dll) and stay out.
search=("$sysroot/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")" /usr/x86_64-w64-mingw32/lib)
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
pending=("$stage"/*.exe "$stage"/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}; pending=("${pending[@]:1}")
  [ -f "$file" ] || continue
  for dll in $(imports "$file"); do
    [ -f "$stage/$dll" ] && continue
    for dir in "${search[@]}"; do
      found=$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit)
      if [ -n "$found" ]; then cp "$found" "$stage/$dll"; pending+=("$stage/$dll"); break; fi
    done
  done
done

# What is neither in the zip nor one of Windows' own DLLs (as Wine ships
# them) would be missing on a user's machine.
windows_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
missing=0
for file in "$stage"/*.exe "$stage"/*.dll; do
  for dll in $(imports "$file"); do
    if [ ! -f "$stage/$dll" ] && [ -z "$(find "$windows_dlls" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
      echo "pack-zip: $(basename "$file") needs $dll, which is neither built nor part of Windows" >&2
      missing=1
    fi
  done
done
[ "$missing" = 0 ] || exit 1

cp "$here/README.txt" "$stage/README.txt"
mkdir -p "$(dirname "$zip")"
rm -f "$zip"
(cd "$build/zip" && zip -qr -9 "$zip" "$folder")
echo "pack-zip: $zip ($(du -h "$zip" | cut -f1)):"
(cd "$build/zip" && find "$folder" -type f | sort | sed 's/^/  /')
