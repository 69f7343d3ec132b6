#!/usr/bin/env bash
# Installs whatever Vorlane needs to build, run and test that is not on this
# Debian 12 machine yet. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  # the linker of the builds with the tests, several times faster than ld.bfd
  lld
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libfluidsynth-dev libasound2-dev libpulse-dev timgm6mb-soundfont
  # vorlane-rip: its command line (header-only) and its manual page, made from --help
  libcli11-dev help2man
  fonts-dejavu-core
  # headless GUI tests and screenshots
  xvfb xauth xdotool imagemagick x11-utils
  # hearing the program in the end-to-end test, with no sound card
  pulseaudio pulseaudio-utils sox
  # the fluidsynth command: vorlane-rip's renders are checked against its own
  fluidsynth
  # reading the dialog through AT-SPI in the end-to-end tests
  python3-pyatspi at-spi2-core dbus
  # fuzzing the MIDI walk with libFuzzer (clang's runtime libraries)
  clang libclang-rt-dev
  # the packaging test: make the .deb with CPack, validate its desktop entry and metainfo
  dpkg-dev desktop-file-utils appstream binutils
  # static checks in CI
  clang-tidy
  # the file-system matrix: FAT, NTFS and bindfs folders through FUSE, and a
  # slow FUSE folder of the tests' own (python3-fusepy)
  fuse3 fusefat dosfstools ntfs-3g bindfs python3-fusepy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "error: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
