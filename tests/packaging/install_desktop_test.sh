#!/usr/bin/env bash
# install-desktop.sh into a prefix whose path needs quoting: both programs
# land in bin, and the menu entry validates and names the program by its
# full path.
set -euo pipefail
source_dir=${1:?usage: install_desktop_test.sh <source folder>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build"
printf '#!/bin/sh\n' >"$work/build/quorvex"
printf '#!/bin/sh\n' >"$work/build/quorvex_cli"
prefix="$work/my prefix/100%"

bash "$source_dir/packaging/install-desktop.sh" "$work/build/quorvex" "$prefix" >/dev/null
entry="$prefix/share/applications/com.halvorn.quorvex.desktop"
for program in quorvex quorvex_cli; do
  [[ -x "$prefix/bin/$program" ]] || { echo "missing $prefix/bin/$program"; exit 1; }
done
desktop-file-validate "$entry"
expected="Exec=\"$work/my prefix/100%%/bin/quorvex\" %f"
grep -qxF -- "$expected" "$entry" || { echo "expected: $expected"; grep '^Exec=' "$entry"; exit 1; }
grep -qxF -- "TryExec=$prefix/bin/quorvex" "$entry" || { grep '^TryExec=' "$entry"; exit 1; }
echo ok
