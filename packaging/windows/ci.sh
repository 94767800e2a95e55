#!/usr/bin/env bash
# The Windows stage of continuous integration: cross build, installer and
# zip (make package-windows builds dist/ first), the cross-compiled text,
# engine and platform tests, then the checks under wine. The cross prefix comes from
# ../shared/wintc/prefix.tar.gz, the cache of what toolchain.sh builds: CI
# never builds it.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$(date +%s)
make package-windows WINTC=../shared/wintc/prefix.tar.gz
cmake --build build-win -j "$(nproc)" --target kelvane_windows_tests
echo "Windows build, packages and tests built: $(($(date +%s) - started)) s"
packaging/windows/check-windows.sh --program --tests --installer
echo "Windows stage: $(($(date +%s) - started)) s"
