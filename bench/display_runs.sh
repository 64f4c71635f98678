#!/usr/bin/env bash
# Times whole runs of the display program zimWandblatt_Anzeigen against the floor that no
# implementation can beat: decoding the background picture with libjpeg's djpeg and encoding a
# JPEG of the same size with cjpeg (quality 90), timed in the same run.
#
#   bench/display_runs.sh BUILD_DIR        (BUILD_DIR configured with -DCMAKE_BUILD_TYPE=Release)
#
# Environment: RUNS (timed runs per command, default 10), SIZES (default "1920x1080 3840x2160"),
# ENTRIES (default "0 1000 10000"), KEEP=1 keeps the work folder.
#
# Every run sees a temporary HOME and XDG folders and no desktop variables, so nothing of the
# real user's files or desktop is touched. Needs hyperfine, djpeg/cjpeg (libjpeg-turbo-progs),
# ImageMagick's convert and identify, and python3.
set -euo pipefail

BUILD=${1:?usage: display_runs.sh BUILD_DIR}
BUILD=$(cd "$BUILD" && pwd)
PROG=$BUILD/display/zimWandblatt_Anzeigen
MAKER=$BUILD/bench/zim_bench_datafile
RUNS=${RUNS:-10}
SIZES=${SIZES:-"1920x1080 3840x2160"}
ENTRIES=${ENTRIES:-"0 1000 10000"}
GOAL=1.5
REFERENCE=11.03.2024  # the reference date of the generated data files

for tool in hyperfine djpeg cjpeg convert identify python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done
for file in "$PROG" "$MAKER"; do
    [[ -x $file ]] || { echo "not built: $file (ninja zimWandblatt_Anzeigen zim_bench_datafile)" >&2; exit 2; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zim-display-runs-XXXXXX")
if [[ ${KEEP:-0} != 1 ]]; then
    trap 'rm -rf "$WORK"' EXIT
fi
HOMEDIR=$WORK/home
mkdir -p "$HOMEDIR"/{Dokumente,Bilder,config,data,runtime}
chmod 700 "$HOMEDIR/runtime"
printf 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"\nXDG_PICTURES_DIR="$HOME/Bilder"\n' >"$HOMEDIR/config/user-dirs.dirs"

# The clean environment of every timed command: no DISPLAY, WAYLAND_DISPLAY or desktop names.
CLEAN_ENV=(env -i "PATH=/usr/local/bin:/usr/bin:/bin" "HOME=$HOMEDIR" "XDG_CONFIG_HOME=$HOMEDIR/config"
    "XDG_DATA_HOME=$HOMEDIR/data" "XDG_RUNTIME_DIR=$HOMEDIR/runtime" "XDG_DOCUMENTS_DIR=$HOMEDIR/Dokumente"
    "XDG_PICTURES_DIR=$HOMEDIR/Bilder" "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8")

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "runs per command: $RUNS"
echo

RESULTS=$WORK/results.tsv
: >"$RESULTS"

for size in $SIZES; do
    W=${size%x*}
    H=${size#*x}
    PIC=$WORK/hintergrund-$size.jpg
    # A smooth gradient with grain, like a photograph: neither trivially compressible nor noise.
    convert -size "${W}x${H}" -seed 7 plasma:steelblue-orange -attenuate 0.4 +noise Gaussian \
        -quality 90 "$PIC"
    [[ $(identify -format '%wx%h' "$PIC") == "$size" ]] || { echo "picture has the wrong size" >&2; exit 1; }

    # The design grows with the screen: cells and offsets in proportion to 1920 x 1080.
    scale() { echo $(($1 * W / 1920)); }
    commands=()
    names=()
    for n in $ENTRIES; do
        DATA=$WORK/zimWandblatt-$size-$n.ini
        OUT=$WORK/out-$size-$n
        mkdir -p "$OUT"
        "$MAKER" "$DATA" "$n" "Breite=$W" "Hoehe=$H" "GrafikD=$PIC" "AusgabeAls=1" "Ausgabeverzeichnis=$OUT/" \
            "XOffset=$(scale 300)" "YOffset=$(scale 300)" "TagBreite=$(scale 200)" "TagHoehe=$(scale 150)" \
            "NotizX=$(scale 100)" "NotizY=$(scale 100)"
        cmd="$PROG /INIFILE=$DATA /Systemdatum=$REFERENCE"
        # One run first: it must succeed and write a JPEG wallpaper of the screen size.
        rm -f "$OUT/zimWandblatt.jpg"
        if ! "${CLEAN_ENV[@]}" $cmd >"$WORK/check.log" 2>&1; then
            echo "display run failed ($size, $n entries):" >&2
            cat "$WORK/check.log" >&2
            exit 1
        fi
        got=$(identify -format '%m %wx%h' "$OUT/zimWandblatt.jpg")
        [[ $got == "JPEG $size" ]] || { echo "unexpected wallpaper: $got" >&2; exit 1; }
        commands+=("$cmd")
        names+=("display-$n")
    done

    FLOOR_PPM=$WORK/floor-$size.ppm
    FLOOR_JPG=$WORK/floor-$size.jpg
    floor="sh -c 'djpeg -outfile $FLOOR_PPM $PIC && cjpeg -quality 90 -outfile $FLOOR_JPG $FLOOR_PPM'"

    args=(--style basic --warmup 1 --runs "$RUNS" --export-json "$WORK/$size.json" -n floor "$floor")
    for i in "${!commands[@]}"; do
        args+=(-n "${names[$i]}" "${commands[$i]}")
    done
    echo "== $size"
    "${CLEAN_ENV[@]}" hyperfine -N "${args[@]}" | grep -E '^(Benchmark|  Time)' || true
    python3 - "$WORK/$size.json" "$size" >>"$RESULTS" <<'EOF'
import json, sys
data = json.load(open(sys.argv[1]))["results"]
floor = next(r for r in data if r["command"] == "floor")
cpu = lambda r: r["user"] + r["system"]
for r in data:
    if r["command"] != "floor":
        print(f'{sys.argv[2]}\t{r["command"].split("-")[1]}\t{r["median"]:.4f}\t{floor["median"]:.4f}'
              f'\t{cpu(r):.4f}\t{cpu(floor):.4f}')
EOF
    echo
done

echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
python3 - "$RESULTS" "$GOAL" <<'EOF'
import sys
goal = float(sys.argv[2])
rows = [line.split("\t") for line in open(sys.argv[1]) if line.strip()]
# Wall: median elapsed time. CPU: mean user + system time, which a busy machine disturbs less.
print(f'{"size":>10} {"entries":>8} {"wall ms":>8} {"floor":>7} {"ratio":>6} {"cpu ms":>8} {"floor":>7} {"ratio":>6}  goal (wall)')
missed = False
for size, n, run, floor, cpu, cpuFloor in rows:
    ratio = float(run) / float(floor)
    cpuRatio = float(cpu) / float(cpuFloor)
    mark = ""
    if n == "1000":
        ok = ratio <= goal
        missed |= not ok
        mark = f'{"met" if ok else "MISSED"} (<= {goal})'
    print(f'{size:>10} {n:>8} {float(run) * 1000:>8.1f} {float(floor) * 1000:>7.1f} {ratio:>6.2f} '
          f'{float(cpu) * 1000:>8.1f} {float(cpuFloor) * 1000:>7.1f} {cpuRatio:>6.2f}  {mark}')
sys.exit(1 if missed else 0)
EOF
