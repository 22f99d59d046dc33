#!/usr/bin/env bash
# Packs the Windows programs into one zip: the programs and tools, the
# simulated OpenXR runtime with its manifest, every DLL they load that
# Windows itself does not ship, and README.txt.
# Usage: pack-zip.sh BUILD_DIR SYSROOT ZIP
set -euo pipefail
build=$1
sysroot=$2
zip=$3
here=$(cd "$(dirname "$0")" && pwd)
stage=$build/zip/vell-windows-x64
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

cp "$here/README.txt" "$stage/README.txt"
mkdir -p "$(dirname "$zip")"
rm -f "$zip"
(cd "$build/zip" && zip -qr -9 "$zip" vell-windows-x64)
echo "pack-zip: $zip ($(du -h "$zip" | cut -f1)):"
(cd "$build/zip" && find vell-windows-x64 -type f | sort | sed 's/^/  /')
