#!/usr/bin/env bash
# Installs a build folder into a temporary DESTDIR under the prefix /usr and checks what
# arrives: the programs, the desktop entries, the icon, the AppStream data and the man pages,
# each with its validator; no system-wide autostart entry; every switch of a program's --help
# in its man page.
set -uo pipefail
build=${1:?build folder}
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! DESTDIR=$dest cmake --install "$build" --prefix /usr >"$dest.log" 2>&1; then
  cat "$dest.log"; rm -f "$dest.log"; echo "FAIL: cmake --install"; exit 1
fi
rm -f "$dest.log"
usr=$dest/usr

for program in zimWandblatt zimWandblatt_Anzeigen zimWandblatt_Navigator; do
  [ -x "$usr/bin/$program" ] || fail "$program not installed as a program"
done
# Each program is one file: nothing is installed beside them for them to load.
[ -z "$(find "$usr" -name '*.so*' 2>/dev/null)" ] || fail "a library is installed: $(find "$usr" -name '*.so*')"
[ -e "$dest/etc/xdg/autostart" ] && fail "a system-wide autostart entry is installed"

# Desktop entries: valid, English names with German translations, the icon of our own.
for entry in zimWandblatt zimWandblatt_Navigator; do
  file=$usr/share/applications/$entry.desktop
  [ -f "$file" ] || { fail "$entry.desktop missing"; continue; }
  out=$(desktop-file-validate "$file" 2>&1) || fail "desktop-file-validate $entry.desktop: $out"
  [ -z "$out" ] || fail "desktop-file-validate $entry.desktop says: $out"
  for key in 'Name=' 'Comment=' 'Comment\[de\]=' 'Icon=zimwandblatt$' 'Categories=Office;Calendar;$' "Exec=$entry\$"; do
    grep -q "^$key" "$file" || fail "$entry.desktop has no line $key"
  done
done
grep -q '^Name\[de\]=' "$usr/share/applications/zimWandblatt_Navigator.desktop" ||
  fail "the navigator's entry has no German name"

# Icon: the SVG and PNGs of the sizes their folders name (width and height from the IHDR chunk).
[ -f "$usr/share/icons/hicolor/scalable/apps/zimwandblatt.svg" ] || fail "SVG icon missing"
for size in 48 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/zimwandblatt.png
  if [ ! -f "$png" ]; then fail "PNG icon $size missing"; continue; fi
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "PNG icon $size is ${w}x${h}"
done

# AppStream: valid without the network, launching the editor's desktop entry.
meta=$usr/share/metainfo/de.zimwandblatt.zimwandblatt.metainfo.xml
if [ -f "$meta" ]; then
  appstreamcli validate --no-net "$meta" >"$dest/as.log" 2>&1 || { cat "$dest/as.log"; fail "appstreamcli validate"; }
  grep -q '<launchable type="desktop-id">zimWandblatt.desktop</launchable>' "$meta" || fail "metainfo launches no installed entry"
else
  fail "metainfo missing"
fi

# Man pages: section 1, no warnings, the version of the build, every switch of --help.
version=$("$usr/bin/zimWandblatt_Anzeigen" --version | awk '{print $NF}')
for program in zimWandblatt zimWandblatt_Anzeigen zimWandblatt_Navigator; do
  page=$usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || { fail "man page of $program missing"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings $program.1: $warnings"
  text=$(MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
  grep -q "zimWandblatt $version" <<<"$text" || fail "man page of $program does not show version $version"
  for switch in /INIFILE= /Systemdatum=; do
    grep -qF -- "$switch" <<<"$text" || fail "man page of $program lacks $switch"
  done
  if [ "$program" != zimWandblatt ]; then
    help=$("$usr/bin/$program" --help)
    for switch in $(grep -oE '(^|[[:space:]])(/[A-Za-z]+=|--?[a-z]+)' <<<"$help" | tr -d ' ' | sort -u); do
      grep -qF -- "$switch" <<<"$text" || fail "man page of $program lacks $switch of --help"
    done
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "installation checked"
