#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running zimWandblatt need.
# Uses apt-get directly as root, sudo otherwise; installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 qt6-translations-l10n
  libpng-dev libjpeg62-turbo-dev libjpeg-turbo-progs
  libical-dev  # iCalendar files: values, time zones (tzdata comes with it), recurrence
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format-14  # the version scripts/check-format.sh runs
  clang-14 libclang-rt-14-dev  # scripts/run-fuzz.sh: libFuzzer (-fsanitize=fuzzer) and the sanitizers
  fonts-liberation fontconfig libfontconfig-dev
  xvfb xauth x11-apps imagemagick
  libglib2.0-dev libxcb1-dev  # GIO for the desktops' GSettings, xcb for the X root window
  feh x11-xserver-utils dbus-daemon  # real desktop components the wallpaper tests start
  dconf-service dconf-gsettings-backend gsettings-desktop-schemas libglib2.0-bin  # GNOME's settings, real
  xdotool  # types into the built editor on Xvfb (the end-of-session tests)
  cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
  libcups2-dev  # the editor asks CUPS whether a queue takes jobs before it prints
  desktop-file-utils appstream man-db lintian  # the installation checks and the Debian package
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The German locale the programs are written for; the tests also check that dates ignore it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${SUDO[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
