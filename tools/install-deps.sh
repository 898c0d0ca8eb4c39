#!/usr/bin/env bash
# Installs the Debian packages the viewer, the board programs and the tests need.
# Only what is missing is installed, so calling it again costs a second.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev clang-format
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-webengine-dev qt6-webengine-dev-tools
  libqt6svg6 qt6-qpa-plugins libjs-leaflet
  # Qt's own Korean texts for the standard dialogs (qtbase_ko.qm).
  qt6-translations-l10n
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  gstreamer1.0-tools
  libssl-dev libglib2.0-dev
  fonts-nanum fonts-nanum-coding fonts-liberation
  ffmpeg poppler-utils xvfb xauth locales
  g++-arm-linux-gnueabi libc6-dev-armel-cross qemu-user
  # The sanitizer pass (GCC's runtimes) and the fuzz targets (clang with libFuzzer).
  libasan8 libubsan1 clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests check number formatting under a German locale (decimal comma).
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
