#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only runs dpkg-query and exits.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev git
  # codecs
  libheif-dev libde265-dev libavif-dev libdav1d-dev libaom-dev librav1e-dev libsvtav1enc-dev
  libwebp-dev libjpeg62-turbo-dev libpng-dev libgif-dev libtiff-dev zlib1g-dev libstb-dev
  # runtime libraries
  libtbb-dev libasio-dev nlohmann-json3-dev libcli11-dev libspdlog-dev libfmt-dev
  libcurl4-openssl-dev libhwy-dev libbrotli-dev
  libjemalloc-dev  # the programs' heap (src/platform/memory)
  liblcms2-dev  # colour profiles of the sources (converter/formats/colour)
  # desktop window
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick libavif-bin libheif-examples webp libjpeg-turbo-progs exiv2 libimage-exiftool-perl
  libvips-tools  # references of the colour-conversion tests (tests/fixtures/colour)
  xvfb xauth webkit2gtk-driver chromium
  x11-utils xdotool
  # desktop integration: menu entries, and the local HTTPS server of the update-check tests
  desktop-file-utils openssl python3
  ca-certificates  # the update check verifies its server against the system store
  # page fonts (converted to TrueType at build time)
  fonts-comic-neue python3-fonttools
)

# Only for `make bench`, `make soak` and `make fuzz`.
if [[ " $* " == *" --bench "* ]]; then
  PACKAGES+=(libvips-dev libvips-tools hyperfine time)
  PACKAGES+=(libmimalloc2.0)  # bench/avif/heap_candidates.sh
  PACKAGES+=(python3-numpy python3-pil)  # bench/convert/ssim.py
fi
if [[ " $* " == *" --soak "* ]]; then
  PACKAGES+=(gdb)  # tests/e2e/soak: a fault's backtrace
fi
if [[ " $* " == *" --fuzz "* ]]; then
  PACKAGES+=(clang-16 libclang-rt-16-dev llvm-16)  # llvm-16: llvm-profdata and llvm-cov
fi

missing=()
# The machine image may ship its own Node.js; Debian's would conflict with it.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then PACKAGES+=(nodejs npm); fi
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
