# Sourced by the comparison scripts: sets SHARP_DIR to a folder whose
# node_modules holds sharp, installing it once into a cache folder outside the
# repository when the caller names none (SHARP_DIR=<folder> reuses an install).
sharp_cache=${XDG_CACHE_HOME:-$HOME/.cache}/quorvex-bench/sharp
SHARP_DIR=${SHARP_DIR:-$sharp_cache}
if [[ ! -d $SHARP_DIR/node_modules/sharp ]]; then
  mkdir -p "$SHARP_DIR"
  (cd "$SHARP_DIR" && { [[ -f package.json ]] || npm init -y >/dev/null; } &&
    npm install --no-audit --no-fund --silent sharp >/dev/null) ||
    echo "sharp could not be installed into $SHARP_DIR" >&2
fi
export SHARP_DIR NODE_PATH=$SHARP_DIR/node_modules
