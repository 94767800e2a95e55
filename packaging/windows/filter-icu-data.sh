#!/usr/bin/env bash
# Builds ICU's data DLL with only the items listed in a file, with ICU's own
# tools (icupkg and genccode, Debian's icu-devtools): the data package is
# taken out of the toolchain's full DLL, cut down, and assembled again into a
# DLL that exports the same symbol (icudt<version>_dat).
# Usage: filter-icu-data.sh FULL_DLL ITEM_LIST OUT_DLL COMPILER OBJDUMP
set -euo pipefail
full=$1 list=$2 out=$3 compiler=$4 objdump=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$full" .dll)  # icudt72
package=${name}l               # its items are named icudt72l/...: little-endian, ASCII

# The DLL's one export is the data package; find where it lies in the file.
hex() { printf '%d' "0x$1"; }
export_rva=$("$objdump" -p "$full" | sed -n 's/.*+base\[ *1\] *\([0-9a-fA-F]*\) Export RVA.*/\1/p')
image_base=$("$objdump" -p "$full" | sed -n 's/^ImageBase[[:space:]]*\([0-9a-fA-F]*\)$/\1/p')
[ -n "$export_rva" ] && [ -n "$image_base" ] || { echo "$full: no data export found" >&2; exit 1; }
rva=$(hex "$export_rva")
base=$(hex "$image_base")
offset="" length=""
# Section lines of objdump -h: index, name, size, VMA, LMA, file offset.
while read -r _ _ size vma _ file_offset _; do
    start=$(($(hex "$vma") - base))
    end=$((start + $(hex "$size")))
    if [ "$rva" -ge "$start" ] && [ "$rva" -lt "$end" ]; then
        offset=$(($(hex "$file_offset") + rva - start))
        length=$((end - rva))
    fi
done < <("$objdump" -h "$full" | grep -E '^ +[0-9]+ ')
[ -n "$offset" ] || { echo "$full: the data export lies in no section" >&2; exit 1; }
dd if="$full" of="$work/$package.dat" bs=64K iflag=skip_bytes,count_bytes skip="$offset" count="$length" status=none

mkdir "$work/items" "$work/out"
grep -v '^#' "$list" | sed '/^[[:space:]]*$/d' >"$work/items.txt"
icupkg -d "$work/items" -x "$work/items.txt" "$work/$package.dat"
icupkg -s "$work/items" -a "$work/items.txt" new "$work/out/$package.dat"
genccode -q -e "$name" -a gcc-mingw64 -d "$work/out" "$work/out/$package.dat"
# A DLL of data alone: no C runtime, no entry point.
"$compiler" -shared -nostdlib -Wl,-e,0 -Wl,--no-insert-timestamp -s -o "$out" "$work/out/${package}_dat.S"
echo "$(basename "$out"): $(wc -c <"$out") bytes with $(icupkg -l "$work/out/$package.dat" | tr '\n' ' ')"
