#!/usr/bin/env bash
# Checks the Debian package: its files, desktop entry, icons, control fields,
# dependencies, copyright and changelog, its AppStream metadata
# (appstreamcli validate) and what lintian says of it.
#
#   packaging/check-package.sh              build it with `make package`, then check
#   packaging/check-package.sh FILE.deb     check an existing package
#
# PACKAGE_DIR (default build-deb) is where `make package` builds and writes the .deb.
# Exits non-zero, naming every problem found, when anything is missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -gt 1 ]; then
    echo "usage: $0 [package.deb]" >&2
    exit 2
fi

if [ $# -eq 1 ]; then
    deb=$1
else
    build_dir=${PACKAGE_DIR:-build-deb}
    case "$build_dir" in /*) ;; *) build_dir=$root/$build_dir ;; esac
    make -C "$root" package PACKAGE_DIR="$build_dir"
    # The package just written is the newest one.
    deb=$(ls -t "$build_dir"/kelvane_*.deb 2>/dev/null | head -n 1 || true)
    if [ -z "$deb" ]; then
        echo "check-package: FAIL: make package wrote no kelvane_*.deb into $build_dir" >&2
        exit 1
    fi
fi

if [ ! -f "$deb" ]; then
    echo "check-package: FAIL: no such file: $deb" >&2
    exit 1
fi
if ! dpkg-deb --info "$deb" >/dev/null 2>&1; then
    echo "check-package: FAIL: not a Debian package: $deb" >&2
    exit 1
fi

echo "check-package: checking $deb"

problems=0
fail() {
    echo "check-package: FAIL: $*" >&2
    problems=$((problems + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- control fields ------------------------------------------------------

field() { dpkg-deb --field "$deb" "$1" 2>/dev/null || true; }

[ "$(field Package)" = kelvane ] || fail "Package is '$(field Package)', expected 'kelvane'"
for name in Version Architecture Maintainer Section Description; do
    [ -n "$(field "$name")" ] || fail "control field $name is missing or empty"
done
if ! field Description | LC_ALL=C grep -q $'[\x80-\xff]'; then
    fail "Description has no Chinese line"
fi

# Depends as a list of package names, one per line, alternatives included.
depends=$(field Depends | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/\[.*\]//' -e 's/:.*//' -e 's/[[:space:]]//g' | grep -v '^$' || true)
need_depend() {
    local what=$1 pattern=$2
    grep -Eqx "$pattern" <<<"$depends" || fail "Depends names no $what (looked for /$pattern/); Depends: $(field Depends)"
}
need_depend "Qt 6 widgets library"    'libqt6widgets6(t64)?'
need_depend "libcurl"                 'libcurl(4|3-gnutls|4t64|3t64-gnutls|-nss)?'
need_depend "ICU library"             'libicu[0-9]+(t64)?'
need_depend "Qt platform plugins"     'qt6-qpa-plugins'
need_depend "Qt image format plugins (WebP)" 'qt6-image-formats-plugins'
need_depend "CJK font"                'fonts-wqy-microhei'
need_depend "xdg-utils (browser preview)" 'xdg-utils'

# ---- maintainer scripts --------------------------------------------------

mkdir "$work/control"
dpkg-deb --control "$deb" "$work/control"
for script in postinst postrm; do
    file=$work/control/$script
    if [ ! -f "$file" ]; then
        fail "maintainer script $script is missing"
    elif [ ! -x "$file" ]; then
        fail "maintainer script $script is not executable"
    elif ! sh -n "$file"; then
        fail "maintainer script $script has a syntax error"
    fi
done

# ---- files ---------------------------------------------------------------

contents=$(dpkg-deb --contents "$deb")
mkdir "$work/root"
dpkg-deb --extract "$deb" "$work/root"

bin=usr/bin/kelvane
desktop=usr/share/applications/kelvane.desktop
svg=usr/share/icons/hicolor/scalable/apps/kelvane.svg
png=usr/share/icons/hicolor/64x64/apps/kelvane.png
metainfo=usr/share/metainfo/org.example.kelvane.metainfo.xml
copyright=usr/share/doc/kelvane/copyright
changelog=usr/share/doc/kelvane/changelog.gz
manual=usr/share/man/man1/kelvane.1.gz

for path in "$bin" "$desktop" "$svg" "$png" "$metainfo" "$copyright" "$changelog" "$manual"; do
    grep -Eq "^-[^ ]* .* \./$path\$" <<<"$contents" || fail "package holds no file /$path"
done

if [ -f "$work/root/$bin" ]; then
    grep -Eq "^-rwxr-xr-x .* \./$bin\$" <<<"$contents" || fail "/$bin is not mode 0755"
    [ "$(head -c 4 "$work/root/$bin" | od -An -c | tr -d ' ')" = '177ELF' ] || fail "/$bin is not an ELF executable"
fi

# Headers, static libraries and CMake files do not belong in the program's package.
if grep -Eq '\./usr/(include/|lib/.*\.(a|la)$|lib/cmake/|lib/.*/cmake/)' <<<"$contents"; then
    fail "package holds development files: $(grep -Eo '\./usr/(include/|lib/).*' <<<"$contents" | head -n 3 | tr '\n' ' ')"
fi

if [ -f "$work/root/$desktop" ]; then
    entry=$work/root/$desktop
    if command -v desktop-file-validate >/dev/null 2>&1; then
        desktop-file-validate "$entry" >"$work/validate.log" 2>&1 || {
            fail "desktop-file-validate rejects /$desktop:"
            sed 's/^/    /' "$work/validate.log" >&2
        }
    else
        echo "check-package: note: desktop-file-validate not installed (desktop-file-utils); skipping validation"
    fi
    for line in 'Type=Application' 'Name=Kelvane' 'Exec=kelvane' 'Icon=kelvane' 'Terminal=false'; do
        grep -qx "$line" "$entry" || fail "/$desktop lacks the line '$line'"
    done
    grep -q '^Comment=.' "$entry" || fail "/$desktop has no English Comment"
    grep -q '^Comment\[zh_CN\]=.' "$entry" || fail "/$desktop has no Simplified Chinese Comment"
    grep -q '^Categories=.' "$entry" || fail "/$desktop has no Categories"
fi

if [ -f "$work/root/$svg" ]; then
    grep -q '<svg[[:space:]]' "$work/root/$svg" || fail "/$svg is not an SVG image"
    if command -v xmllint >/dev/null 2>&1; then
        xmllint --noout "$work/root/$svg" 2>/dev/null || fail "/$svg is not well-formed XML"
    fi
fi

if [ -f "$work/root/$png" ]; then
    # PNG signature, then the IHDR chunk: width and height as 32-bit big-endian.
    signature=$(head -c 8 "$work/root/$png" | od -An -tx1 | tr -d ' \n')
    if [ "$signature" != 89504e470d0a1a0a ]; then
        fail "/$png is not a PNG image"
    else
        width=$((16#$(od -An -tx1 -j16 -N4 "$work/root/$png" | tr -d ' \n')))
        height=$((16#$(od -An -tx1 -j20 -N4 "$work/root/$png" | tr -d ' \n')))
        [ "$width" -eq 64 ] && [ "$height" -eq 64 ] || fail "/$png is ${width}x${height}, expected 64x64"
    fi
fi

# The copyright file in Debian's machine-readable format, naming our licence.
if [ -f "$work/root/$copyright" ]; then
    head -n 1 "$work/root/$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        || fail "/$copyright is not in the machine-readable format (no Format: line first)"
    grep -qx 'License: MIT' "$work/root/$copyright" || fail "/$copyright names no 'License: MIT'"
fi

version=$(field Version)
if [ -f "$work/root/$changelog" ]; then
    if ! gzip -dc "$work/root/$changelog" >"$work/changelog" 2>/dev/null; then
        fail "/$changelog is not gzip data"
    else
        top=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>/dev/null || true)
        [ "$top" = "$version" ] || fail "/$changelog starts at version '$top', the package is '$version'"
    fi
fi

# ---- AppStream metadata --------------------------------------------------

if [ -f "$work/root/$metainfo" ]; then
    if ! command -v appstreamcli >/dev/null 2>&1; then
        fail "appstreamcli is not installed (Debian package appstream): cannot validate /$metainfo"
    elif ! appstreamcli validate --no-net --explain "$work/root/$metainfo" >"$work/appstream.log" 2>&1; then
        fail "appstreamcli validate rejects /$metainfo:"
        sed 's/^/    /' "$work/appstream.log" >&2
    else
        echo "check-package: appstreamcli validate: $(tail -n 1 "$work/appstream.log")"
    fi
    # The newest release listed first must be the packaged one.
    release=$(grep -o '<release [^>]*version="[^"]*"' "$work/root/$metainfo" | head -n 1 | sed 's/.*version="\([^"]*\)"/\1/')
    [ "$release" = "$version" ] || fail "/$metainfo lists release '$release' first, the package is '$version'"
fi

# ---- lintian -------------------------------------------------------------

# No errors and no warnings. A warning kept on purpose would need an override,
# with its reason, carried by the package; such overrides are listed.
if ! command -v lintian >/dev/null 2>&1; then
    fail "lintian is not installed (Debian package lintian)"
else
    lintian_status=0
    lintian --fail-on error,warning --show-overrides "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
    if [ "$lintian_status" -ne 0 ]; then
        fail "lintian reports errors or warnings (exit $lintian_status):"
        sed 's/^/    /' "$work/lintian.log" >&2
    else
        echo "check-package: lintian: no errors, no warnings"
        grep '^O: ' "$work/lintian.log" | sed 's/^/    kept: /' || true
    fi
fi

# ---- verdict -------------------------------------------------------------

if [ "$problems" -ne 0 ]; then
    echo "check-package: $problems problem(s) in $(basename "$deb")" >&2
    exit 1
fi
echo "check-package: OK: $(basename "$deb") ($(stat -c %s "$deb") bytes)"
echo "check-package: Depends: $(field Depends)"
