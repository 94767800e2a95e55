#!/bin/sh
# Installs the Debian packages listed in scripts/packages.txt (or the list
# file given as the argument) that are missing.
# As root it runs apt-get itself; otherwise it prints the one command to run and fails.
set -eu
here=$(dirname "$0")
missing=""
list=${1:-$here/packages.txt}
for pkg in $(grep -v '^#' "$list"); do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $pkg" ;;
    esac
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run this once, then try again:" >&2
    echo "  sudo apt-get install -y$missing" >&2
    exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq $missing
