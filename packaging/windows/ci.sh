#!/usr/bin/env bash
# The Windows stage of continuous integration: cross build, installer and
# zip (make package-windows builds dist/ first), then the checks under wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$(date +%s)
make package-windows
echo "Windows build and packages: $(($(date +%s) - started)) s"
packaging/windows/check-windows.sh --program --installer
echo "Windows stage: $(($(date +%s) - started)) s"
