#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (no errors allowed), installs it with dpkg,
# runs the installed display program (--version, --liste, --bleiben) in a temporary home and removes the
# package again. Needs root (or sudo) for dpkg.
#   scripts/check-deb.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

deb=$(scripts/build-deb.sh "${1:-build-deb}" | tail -n 1)
echo "package: $deb"
lintian --fail-on error --tag-display-limit 0 "$deb"
# Each program is one file: the package carries no library for them to load.
if dpkg-deb -c "$deb" | grep -E '\.so(\.|$)'; then
  echo "the package holds a library"
  exit 1
fi

"${SUDO[@]}" dpkg -i "$deb"
home=$(mktemp -d)
cleanup() {
  rm -rf "$home"
  "${SUDO[@]}" dpkg -r zimwandblatt >/dev/null || true
}
trap cleanup EXIT

version=$(sed -n 's/^project(zimWandblatt VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" \
    LC_ALL=C.UTF-8 "$@"
}
shown=$(run /usr/bin/zimWandblatt_Anzeigen --version)
[ "$shown" = "zimWandblatt $version" ] || { echo "--version says '$shown'"; exit 1; }
days=$(run /usr/bin/zimWandblatt_Anzeigen --liste /Systemdatum=24.12.2026)
lines=$(printf '%s\n' "$days" | wc -l)
christmas=$(printf '%s\n' "$days" | grep -c $'^25.12.2026\tWeihnachten' || true)
[ "$lines" -eq 28 ] && [ "$christmas" -eq 1 ] ||
  { echo "--liste printed $lines lines, Christmas $christmas times:"; printf '%s\n' "$days"; exit 1; }
# --bleiben hands over to the installed waiter, which reports its first drawing (without a data
# file it draws nothing) and waits until timeout ends it.
waited=$(run timeout 3 /usr/bin/zimWandblatt_Anzeigen --bleiben 2>/dev/null || true)
[[ $waited == *"nicht gezeichnet (Start)"* ]] || { echo "--bleiben printed '$waited'"; exit 1; }
for page in zimWandblatt zimWandblatt_Anzeigen zimWandblatt_Navigator; do
  [ -f "/usr/share/man/man1/$page.1.gz" ] || { echo "no man page $page"; exit 1; }
done

"${SUDO[@]}" dpkg -r zimwandblatt
trap 'rm -rf "$home"' EXIT
if [ -e /usr/bin/zimWandblatt_Anzeigen ]; then
  echo "dpkg -r left /usr/bin/zimWandblatt_Anzeigen"
  exit 1
fi
echo "package $deb checked"
