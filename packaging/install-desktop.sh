#!/usr/bin/env bash
# Installs the desktop program and quorvex_cli with the menu entry and icon
# for the current user (PREFIX=~/.local) or system-wide (PREFIX=/usr/local, as root).
#   install-desktop.sh <quorvex binary> [PREFIX]
# quorvex_cli is taken from beside the quorvex binary.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:?usage: install-desktop.sh <quorvex binary> [PREFIX]}
prefix=${2:-${PREFIX:-$HOME/.local}}
prefix=$(realpath -m -- "$prefix")
program="$prefix/bin/quorvex"

install -Dm755 "$binary" "$program"
install -Dm755 "$(dirname "$binary")/quorvex_cli" "$prefix/bin/quorvex_cli"

# The entry names the program by its full path, so it works whether or not
# the prefix's bin folder is on the menu's PATH. Exec quotes it (a backslash
# before " ` $ \, %% for %); every value then escapes its backslashes.
quoted=${program//\\/\\\\}
quoted=${quoted//\"/\\\"}
quoted=${quoted//\`/\\\`}
quoted=${quoted//\$/\\\$}
quoted=\"${quoted//%/%%}\"
entry=$(mktemp)
trap 'rm -f "$entry"' EXIT
while IFS= read -r line; do
  case $line in
    Exec=*) printf 'Exec=%s %%f\n' "${quoted//\\/\\\\}" ;;
    TryExec=*) printf 'TryExec=%s\n' "${program//\\/\\\\}" ;;
    \#*) ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$here/com.halvorn.quorvex.desktop" >"$entry"
install -Dm644 "$entry" "$prefix/share/applications/com.halvorn.quorvex.desktop"
install -Dm644 "$here/icons/com.halvorn.quorvex.png" "$prefix/share/icons/hicolor/512x512/apps/com.halvorn.quorvex.png"

# Refresh the menu and icon caches where the tools exist; a missing tool is no failure.
command -v update-desktop-database >/dev/null && update-desktop-database -q "$prefix/share/applications" || true
command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" || true
echo "Installed quorvex and quorvex_cli into $prefix"
