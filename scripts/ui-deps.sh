#!/usr/bin/env bash
# Installs the page's npm packages when package-lock.json changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/../ui"
stamp=node_modules/.quorvex-lock-stamp
if [[ ! -f $stamp ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
