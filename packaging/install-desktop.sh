#!/usr/bin/env bash
# Installs the desktop program with its menu entry and icon for the current
# user (PREFIX=~/.local) or system-wide (PREFIX=/usr/local, as root).
#   install-desktop.sh <quorvex binary> [PREFIX]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:?usage: install-desktop.sh <quorvex binary> [PREFIX]}
prefix=${2:-${PREFIX:-$HOME/.local}}

install -Dm755 "$binary" "$prefix/bin/quorvex"
install -Dm644 "$here/com.halvorn.quorvex.desktop" "$prefix/share/applications/com.halvorn.quorvex.desktop"
install -Dm644 "$here/icons/com.halvorn.quorvex.png" "$prefix/share/icons/hicolor/512x512/apps/com.halvorn.quorvex.png"

# Refresh the menu and icon caches where the tools exist; a missing tool is no failure.
command -v update-desktop-database >/dev/null && update-desktop-database -q "$prefix/share/applications" || true
command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" || true
echo "Installed quorvex into $prefix"
