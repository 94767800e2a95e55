#!/usr/bin/env bash
# Builds the MinGW-w64 cross prefix the Windows build links against, from
# Debian bookworm's own source packages (apt-get source, Debian's patches
# applied): qtbase 6.4.2 (Core, Gui, Widgets, shared), the WebP plugin of
# qtimageformats 6.4.2 (its bundled libwebp), ICU 72, nghttp2 1.52 (the
# library alone) and libcurl 7.88 with Schannel and HTTP/2.
#
# Usage: packaging/windows/toolchain.sh OUT [stage ...]
#   OUT/prefix/        the prefix: lib/cmake/Qt6/qt.toolchain.cmake is the
#                      CMake toolchain file, bin/wintc-deploy.sh gathers an
#                      exe's DLLs; relocatable (move or unpack it anywhere)
#   OUT/prefix.tar.gz  the same, packed (what `make windows WINTC=` takes)
#   OUT/logs/          one log per stage and times.txt
#   OUT/work/          sources and build trees, removed at the end (KEEP_WORK=1 keeps them)
# Stages, all by default and in this order: packages sources qt imageformats
# icu nghttp2 curl helpers check pack. imageformats builds on qt's prefix: to
# add the WebP plugin to a prefix built before it had the stage, run
# `toolchain.sh OUT sources imageformats helpers pack`. JOBS (default: the
# number of cores) builds in parallel; NICE (default 10) is the niceness of
# the compiling steps.
# About 25 minutes on two idle cores. Needs root for the missing Debian
# packages and, when apt's sources have none, for adding deb-src lines.
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
shift
prefix=$out/prefix
work=$out/work
src=$work/src
bld=$work/build
logs=$out/logs
host=x86_64-w64-mingw32
# The posix thread model: std::thread, std::mutex and std::condition_variable
# exist only there in MinGW's libstdc++ (the win32 model lacks them in g++ 12).
cc=$host-gcc-posix
cxx=$host-g++-posix
toolchain_file=$prefix/lib/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-$(nproc)}
nice_cmd=(nice -n "${NICE:-10}")
mkdir -p "$src" "$bld" "$logs"

# stage NAME: runs st_NAME with its output in logs/NAME.log and prints how long it took.
stage() {
    local name=$1 started=$SECONDS status=0
    echo "== $name ($(date +%T))"
    ( set -euxo pipefail; "st_$name" ) >"$logs/$name.log" 2>&1 || status=$?
    echo "$name: $((SECONDS - started)) s$([ $status -eq 0 ] || echo ", FAILED (exit $status)")" | tee -a "$logs/times.txt"
    if [ $status -ne 0 ]; then
        tail -n 40 "$logs/$name.log"
        echo "stage $name failed; its log: $logs/$name.log (rerun: $0 $out $name ...)" >&2
        exit $status
    fi
}

# The source packages and the upstream folder each unpacks to.
declare -A source_dirs=([qt6-base]=qt6-base-6.4.2+dfsg [qt6-imageformats]=qt6-imageformats-6.4.2
                        [icu]=icu-72.1 [nghttp2]=nghttp2-1.52.0 [curl]=curl-7.88.1)

st_packages() {
    "$here/../../scripts/ensure-packages.sh" "$here/packages.txt"
}

# Adds a deb-src stanza for every bookworm deb stanza of apt's deb822
# sources (and deb-src lines for the one-line format), in a file of its own.
add_deb_src() {
    [ "$(id -u)" -eq 0 ] || { echo "apt has no deb-src sources: add deb-src lines for bookworm, or run as root" >&2; return 1; }
    local file=/etc/apt/sources.list.d/kelvane-deb-src.sources
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$file" ] || continue
        # Stanzas are separated by blank lines; copy those that name bookworm with Types: deb.
        awk -v RS= -v ORS='\n\n' '/(^|\n)Types: deb(\n|$)/ && /(^|\n)Suites:[^\n]*bookworm/ {
            sub(/(^|\n)Types: deb(\n|$)/, "\nTypes: deb-src\n"); sub(/^\n/, ""); print }' "$f"
    done >"$file"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*bookworm.*\)$/deb-src \1/p' /etc/apt/sources.list >/etc/apt/sources.list.d/kelvane-deb-src.list
        [ -s /etc/apt/sources.list.d/kelvane-deb-src.list ] || rm -f /etc/apt/sources.list.d/kelvane-deb-src.list
    fi
    [ -s "$file" ] || rm -f "$file"
    apt-get update -qq
}

st_sources() {
    if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version: 6\.4\.2'; then
        add_deb_src
    fi
    cd "$src"
    rm -rf ./*
    apt-get source "${!source_dirs[@]}"
    local package
    for package in "${!source_dirs[@]}"; do
        [ -d "${source_dirs[$package]}" ] || { echo "apt-get source $package gave no ${source_dirs[$package]}" >&2; ls; return 1; }
    done
}

write_toolchain_file() {
    mkdir -p "$(dirname "$toolchain_file")"
    cat >"$toolchain_file" <<EOF
# Linux host, 64-bit Windows target: MinGW-w64 with the posix thread model.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_AR /usr/bin/$host-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/$host-ranlib CACHE FILEPATH "")

# The prefix is two folders above this file, wherever it was moved or unpacked.
get_filename_component(WINTC_PREFIX "\${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/$host \${WINTC_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_PREFIX_PATH \${WINTC_PREFIX})
EOF
}

st_qt() {
    local qt=$src/${source_dirs[qt6-base]}
    rm -rf "$bld/qt" "$prefix"
    write_toolchain_file
    # Qt 6.4: with direct2d off, QtGui leaves out the DirectWrite font database,
    # yet the windows platform plugin still uses it when directwrite3 is on, and
    # fails to link (undefined QWindowsDirectWriteFontDatabase). Gate it on
    # direct2d as QtGui does; the plugin then uses the GDI font engine.
    local integration=$qt/src/plugins/platforms/windows/qwindowsintegration.cpp
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$integration"
    grep -q '^#if QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)$' "$integration"
    cmake -S "$qt" -B "$bld/qt" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DQT_QPA_DEFAULT_PLATFORM=windows \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF \
        -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_pkg_config=OFF -DFEATURE_freetype=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_androiddeployqt=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
        -DFEATURE_png=ON -DFEATURE_jpeg=ON -DFEATURE_gif=ON
    "${nice_cmd[@]}" cmake --build "$bld/qt" --parallel "$jobs"
    cmake --install "$bld/qt"
    # Qt's toolchain file loads ours by the absolute path it was built with;
    # make that relative so the prefix can move.
    sed -i 's|^set(__qt_initially_configured_toolchain_file ".*")$|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../mingw-w64-x86_64.cmake")|' \
        "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
    grep -q 'CMAKE_CURRENT_LIST_DIR}/../mingw-w64-x86_64.cmake' "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
}

# The WebP plugin, with the libwebp bundled in qtimageformats: picture spaces
# serve WebP, and smart mode pairs those uploads by what they show.
st_imageformats() {
    rm -rf "$bld/imageformats"
    cmake -S "$src/${source_dirs[qt6-imageformats]}" -B "$bld/imageformats" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DFEATURE_webp=ON -DFEATURE_system_webp=OFF -DFEATURE_tiff=OFF -DFEATURE_mng=OFF -DFEATURE_jasper=OFF
    "${nice_cmd[@]}" cmake --build "$bld/imageformats" --parallel "$jobs"
    # icns, tga and wbmp come along; wintc-deploy.sh ships webp alone.
    cmake --install "$bld/imageformats"
    test -f "$prefix/plugins/imageformats/qwebp.dll"
}

st_icu() {
    local icu=$src/${source_dirs[icu]}/source
    # The cross build runs the data tools of a native build of the same version.
    rm -rf "$bld/icu-native" "$bld/icu-mingw"
    mkdir -p "$bld/icu-native" "$bld/icu-mingw"
    cd "$bld/icu-native"
    CFLAGS=-O1 CXXFLAGS=-O1 "$icu/runConfigureICU" Linux --disable-tests --disable-samples --disable-extras
    "${nice_cmd[@]}" make -j"$jobs"
    cd "$bld/icu-mingw"
    CC=$cc CXX=$cxx CFLAGS=-O2 CXXFLAGS=-O2 "$icu/configure" --host=$host --with-cross-build="$bld/icu-native" \
        --prefix="$prefix" --enable-shared --disable-static \
        --disable-tests --disable-samples --disable-extras --disable-tools
    "${nice_cmd[@]}" make -j"$jobs"
    make install
}

st_nghttp2() {
    rm -rf "$bld/nghttp2"
    write_toolchain_file
    # HAVE_CLOCK_GETTIME=0: with winpthreads' clock_gettime and GetTickCount64
    # both found, 1.52 uses a time function it never defines.
    cmake -S "$src/${source_dirs[nghttp2]}" -B "$bld/nghttp2" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DENABLE_LIB_ONLY=ON -DENABLE_SHARED_LIB=ON -DENABLE_STATIC_LIB=OFF -DENABLE_DOC=OFF \
        -DHAVE_CLOCK_GETTIME=0
    "${nice_cmd[@]}" cmake --build "$bld/nghttp2" --parallel "$jobs"
    cmake --install "$bld/nghttp2"
}

st_curl() {
    rm -rf "$bld/curl"
    mkdir -p "$bld/curl"
    cd "$bld/curl"
    # Debian's patches touch configure.ac and Makefile.am only for its other TLS
    # builds; automake's maintainer mode keeps the shipped configure in use.
    CC=$cc CFLAGS=-O2 PKG_CONFIG=pkg-config PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH='' \
        "$src/${source_dirs[curl]}/configure" --host=$host --prefix="$prefix" \
        --enable-shared --disable-static --with-schannel --enable-sspi --with-nghttp2="$prefix" \
        --without-libpsl --without-zstd --without-brotli --without-libidn2 --without-zlib \
        --without-librtmp --without-libssh2 --without-gssapi --disable-ldap --disable-ldaps --disable-manual
    "${nice_cmd[@]}" make -j"$jobs"
    make install
}

# bin/wintc-deploy.sh EXE DIST: EXE with the Qt plugins a Widgets program
# loads and every DLL they need that Windows does not have, stripped.
st_helpers() {
    cat >"$prefix/bin/wintc-deploy.sh" <<'EOF'
#!/usr/bin/env bash
# wintc-deploy.sh EXE DIST: copies EXE, the Qt plugins a Widgets program loads
# and every DLL they import that is not Windows' own into DIST, stripped.
set -euo pipefail
exe=$1 dist=$2
prefix=${WINTC_PREFIX:-$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)}
host=x86_64-w64-mingw32
search=("$prefix/bin" "$(dirname "$($host-g++-posix -print-libgcc-file-name)")" /usr/$host/lib)
mkdir -p "$dist"
cp -f "$exe" "$dist/"
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll \
              imageformats/qjpeg.dll imageformats/qgif.dll imageformats/qico.dll \
              imageformats/qwebp.dll; do
    if [ -f "$prefix/plugins/$plugin" ]; then
        mkdir -p "$dist/$(dirname "$plugin")"
        cp -f "$prefix/plugins/$plugin" "$dist/$plugin"
    fi
done
declare -A seen
copy_imports() {
    local dll folder found
    for dll in $($host-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'); do
        [ -z "${seen[${dll,,}]:-}" ] || continue
        seen[${dll,,}]=1
        for folder in "${search[@]}"; do
            found=$(find "$folder" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null || true)
            if [ -n "$found" ]; then
                cp -f "$found" "$dist/"
                copy_imports "$found"
                break
            fi
        done  # not found: a system DLL
    done
}
for file in "$dist"/*.exe $(find "$dist" -mindepth 2 -name '*.dll'); do copy_imports "$file"; done
find "$dist" -iname '*.dll' -exec $host-strip --strip-unneeded {} +
EOF
    chmod 755 "$prefix/bin/wintc-deploy.sh"
}

# What the Windows build relies on is there: the platform plugin, the WebP
# plugin, ICU's data and libcurl built with HTTP/2 (it imports nghttp2) on Schannel (secur32 is SSPI's).
st_check() {
    test -f "$prefix/plugins/platforms/qwindows.dll"
    test -f "$prefix/plugins/imageformats/qwebp.dll"
    test -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
    ls "$prefix"/bin/icudt72.dll "$prefix"/bin/icuuc72.dll "$prefix"/bin/icuin72.dll
    local imports
    imports=$($host-objdump -p "$prefix/bin/libcurl-4.dll" | sed -n 's/^\s*DLL Name: //p')
    echo "$imports"
    grep -qi '^libnghttp2' <<<"$imports"
    grep -qi '^secur32.dll' <<<"$imports" || grep -qi 'crypt32' <<<"$imports"
    grep -q '#define USE_SCHANNEL 1' "$bld/curl/lib/curl_config.h"
    grep -q '#define USE_NGHTTP2 1' "$bld/curl/lib/curl_config.h"
}

st_pack() {
    tar czf "$out/prefix.tar.gz.part" -C "$out" prefix
    mv "$out/prefix.tar.gz.part" "$out/prefix.tar.gz"
    du -sh "$prefix" "$out/prefix.tar.gz"
    if [ "${KEEP_WORK:-0}" != 1 ]; then rm -rf "$work"; fi
}

stages=${*:-packages sources qt imageformats icu nghttp2 curl helpers check pack}
[ $# -gt 0 ] || rm -f "$logs/times.txt"
started=$SECONDS
for name in $stages; do stage "$name"; done
echo "toolchain: $((SECONDS - started)) s; prefix in $prefix, packed as $out/prefix.tar.gz"
