#!/usr/bin/env bash
# Makes WIN_DIR/prefix the MinGW cross prefix the Windows build uses (see
# toolchain.sh), from the first of:
#   WINTC, when given: a prefix.tar.gz, a folder holding prefix.tar.gz or
#     prefix/ (what toolchain.sh leaves), or a prefix folder itself;
#   ../shared/wintc/prefix.tar.gz beside the checkout;
#   WIN_DIR/toolchain/, built here by toolchain.sh the first time (about 25
#     minutes on two idle cores) and kept.
# A tarball is unpacked into WIN_DIR/prefix, again only when it changed; a
# folder is linked there.
# Usage: packaging/windows/cross-prefix.sh WIN_DIR [WINTC]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 WIN_DIR [WINTC]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$1"
win_dir=$(cd "$1" && pwd)
wintc=${2:-}
if [ -z "$wintc" ]; then
    if [ -f "$root/../shared/wintc/prefix.tar.gz" ]; then
        wintc=$root/../shared/wintc/prefix.tar.gz
    else
        wintc=$win_dir/toolchain
        # prefix.tar.gz is the script's last step: without it the prefix is unfinished.
        if [ ! -f "$wintc/prefix.tar.gz" ]; then
            echo "No cross prefix given (WINTC=) and none in ../shared/wintc: building one with"
            echo "packaging/windows/toolchain.sh into $wintc (about 25 minutes on two idle cores)."
            "$here/toolchain.sh" "$wintc"
        fi
    fi
fi
is_prefix() { [ -f "$1/lib/cmake/Qt6/qt.toolchain.cmake" ]; }
if [ -d "$wintc" ]; then
    if is_prefix "$wintc/prefix"; then
        wintc=$wintc/prefix
    elif [ -f "$wintc/prefix.tar.gz" ]; then
        wintc=$wintc/prefix.tar.gz
    fi
fi
[ -e "$wintc" ] || { echo "No cross toolchain at $wintc (WINTC=<prefix.tar.gz or folder>)" >&2; exit 1; }
wintc=$(realpath "$wintc")

target=$win_dir/prefix
if [ -d "$wintc" ]; then
    is_prefix "$wintc" || { echo "$wintc is no cross prefix (no lib/cmake/Qt6/qt.toolchain.cmake)" >&2; exit 1; }
    if [ "$(readlink "$target" 2>/dev/null || true)" != "$wintc" ]; then
        rm -rf "$target"
        ln -s "$wintc" "$target"
        echo "Cross prefix: $target -> $wintc"
    fi
else
    case "$wintc" in
        *.tar.gz | *.tgz) ;;
        *) echo "$wintc: want a .tar.gz or a folder" >&2; exit 1 ;;
    esac
    stamp="$wintc $(stat -c %Y "$wintc")"
    if [ -L "$target" ] || [ "$(cat "$target/.unpacked-from" 2>/dev/null || true)" != "$stamp" ]; then
        rm -rf "$target"
        echo "Unpacking $wintc into $target"
        tar xzf "$wintc" -C "$win_dir"
        is_prefix "$target" || { echo "$wintc holds no prefix/ with Qt's toolchain file" >&2; exit 1; }
        printf '%s\n' "$stamp" >"$target/.unpacked-from"
    fi
fi
