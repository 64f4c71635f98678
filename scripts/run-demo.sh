#!/usr/bin/env bash
# Installs what is missing, builds the display program and renders the demo wallpaper:
# a working copy of data/demo/zimWandblatt.ini.in with dates around today goes into
# demo-output/, the wallpaper is written there and installed when a desktop is running.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)" --target zimWandblatt_Anzeigen

out="$top/demo-output"
mkdir -p "$out"
ini="$out/zimWandblatt.ini"
sed -e "s|@DEMO@|$top/data/demo|g" -e "s|@OUT@|$out/|g" data/demo/zimWandblatt.ini.in > "$ini"
for n in $(grep -o '@[DG][+-][0-9]*@' "$ini" | sort -u | tr -d '@'); do
  kind=${n:0:1}
  offset=${n:1}
  if [ "$kind" = D ]; then
    value=$(date -d "$offset days" +%d.%m.%Y)
  else
    value=$(date -d "$offset days" +%d.%m)
  fi
  sed -i "s|@$n@|$value|g" "$ini"
done

build/display/zimWandblatt_Anzeigen "/INIFILE=$ini"
echo "Hintergrundbild geschrieben: $(ls "$out"/zimWandblatt.jpg "$out"/zimWandblatt.bmp 2>/dev/null | head -n 1)"
