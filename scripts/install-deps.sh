#!/usr/bin/env bash
# The one list of Debian packages that building, running and testing need.
set -euo pipefail

PACKAGES=(
  # build (clang compiles both trees; build-essential brings the C++ library and binutils)
  build-essential clang cmake ninja-build ccache pkg-config mold
  # moc's cache (scripts/moc-cache.pl: perl with Digest::SHA)
  perl
  # Qt 6: widgets, print support, SVG, OpenGL widgets, serial port, designer forms
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-svg-dev
  qt6-serialport-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev libxkbcommon-dev
  # libraries the program calls
  libcgal-dev libgmp-dev libmpfr-dev libpng-dev libjpeg-dev zlib1g-dev libemf-dev
  # scanners (opened at run time) and the scanner tests' reference reader
  libsane1 sane-utils
  # fonts standing in for Arial, Courier New and Times New Roman
  fonts-liberation
  # Qt's own dialogs and buttons in the program's language; the icon theme of the tool buttons
  qt6-translations-l10n breeze-icon-theme
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # a peer the DXF benchmark reads the same file with (linked into the benchmark alone)
  libdxflib-dev
  # outside checkers the tests use
  fp-compiler proj-bin python3 python3-numpy python3-scipy python3-ezdxf python3-mpmath python3-shapely libxml2-utils pngcheck unrtf
  poppler-utils imagemagick libjpeg-turbo-progs file
  # a print queue that writes PDF files (scripts/cups-pdf-queue.sh)
  cups cups-client printer-driver-cups-pdf
  xvfb xauth xdotool locales
  # a window manager for the tests of window placement (scripts/with-openbox.sh)
  openbox
  # the sanitizer tree and its fuzz targets
  libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The foundation tests run a second time under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^it_IT\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    $SUDO sed -i 's/^# *it_IT.UTF-8 UTF-8/it_IT.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^it_IT.UTF-8 UTF-8' /etc/locale.gen || echo 'it_IT.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
fi
