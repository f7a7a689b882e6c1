#!/usr/bin/env bash
# Installs the page's npm packages when package-lock.json changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/../ui"
# Builds in several folders may call this at once; one install at a time.
exec 9>.npm-install.lock
flock 9
stamp=node_modules/.quorvex-lock-stamp
if [[ ! -f $stamp ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
