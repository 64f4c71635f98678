#!/usr/bin/env bash
# Times whole runs of the display program zimWandblatt_Anzeigen against the floor that no
# implementation can beat: the background picture decoded by libjpeg's djpeg and piped into
# cjpeg for a JPEG of the same size (quality 90), `djpeg | cjpeg`. The floor and the runs are
# timed alternately, one of each per round in an order that turns round by round, so a machine
# that gets busier or quieter affects both alike.
#
#   bench/display_runs.sh BUILD_DIR        (BUILD_DIR configured with -DCMAKE_BUILD_TYPE=Release)
#
# Environment:
#   CASES       "WIDTHxHEIGHT:ENTRIES:GOAL ..." (default "1920x1080:1000:1.5 3840x2160:10000:1.2";
#               a GOAL of - only reports)
#   CYCLE_DAYS  intervals of the cyclic entries, MIN-MAX days (default 2-60: about 150 entries
#               on every day at 10,000 entries); empty for the weekly-to-yearly mix
#   RUNS        rounds per case (default 10)
#   BASELINE    another zimWandblatt_Anzeigen (an older build) timed in the same rounds, for
#               figures before and after a change
#   KEEP=1      keeps the work folder
#
# Every run sees a temporary HOME and XDG folders and no desktop variables, so nothing of the
# real user's files or desktop is touched. Needs djpeg/cjpeg (libjpeg-turbo-progs), ImageMagick's
# convert and identify, and python3. Exit status 1 when a goal is missed.
set -euo pipefail

BUILD=${1:?usage: display_runs.sh BUILD_DIR}
BUILD=$(cd "$BUILD" && pwd)
PROG=$BUILD/display/zimWandblatt_Anzeigen
MAKER=$BUILD/bench/zim_bench_datafile
RUNS=${RUNS:-10}
CASES=${CASES:-"1920x1080:1000:1.5 3840x2160:10000:1.2"}
CYCLE_DAYS=${CYCLE_DAYS-2-60}
BASELINE=${BASELINE:-}
REFERENCE=11.03.2024  # the reference date of the generated data files

for tool in djpeg cjpeg convert identify python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done
for file in "$PROG" "$MAKER" ${BASELINE:+"$BASELINE"}; do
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
echo "rounds per case: $RUNS; cyclic entries: ${CYCLE_DAYS:-weekly to yearly} days"
echo

RESULTS=$WORK/results.tsv
: >"$RESULTS"

for case in $CASES; do
    IFS=: read -r size n goal <<<"$case"
    W=${size%x*}
    H=${size#*x}
    PIC=$WORK/hintergrund-$size.jpg
    if [[ ! -f $PIC ]]; then
        # A smooth gradient with grain, like a photograph: neither trivially compressible nor noise.
        convert -size "${W}x${H}" -seed 7 plasma:steelblue-orange -attenuate 0.4 +noise Gaussian \
            -quality 90 "$PIC"
        [[ $(identify -format '%wx%h' "$PIC") == "$size" ]] || { echo "picture has the wrong size" >&2; exit 1; }
    fi

    # The design grows with the screen: cells and offsets in proportion to 1920 x 1080.
    scale() { echo $(($1 * W / 1920)); }
    DATA=$WORK/zimWandblatt-$size-$n.ini
    OUT=$WORK/out-$size-$n
    mkdir -p "$OUT"
    "$MAKER" "$DATA" "$n" ${CYCLE_DAYS:+"--cycle-days=$CYCLE_DAYS"} "Breite=$W" "Hoehe=$H" "GrafikD=$PIC" \
        "AusgabeAls=1" "Ausgabeverzeichnis=$OUT/" "XOffset=$(scale 300)" "YOffset=$(scale 300)" \
        "TagBreite=$(scale 200)" "TagHoehe=$(scale 150)" "NotizX=$(scale 100)" "NotizY=$(scale 100)"

    commands=("$PROG /INIFILE=$DATA /Systemdatum=$REFERENCE")
    names=("display")
    if [[ -n $BASELINE ]]; then
        commands+=("$BASELINE /INIFILE=$DATA /Systemdatum=$REFERENCE")
        names+=("baseline")
    fi
    # One run of each first: it must succeed and write a JPEG wallpaper of the screen size.
    for cmd in "${commands[@]}"; do
        rm -f "$OUT/zimWandblatt.jpg"
        if ! "${CLEAN_ENV[@]}" $cmd >"$WORK/check.log" 2>&1; then
            echo "display run failed ($size, $n entries): $cmd" >&2
            cat "$WORK/check.log" >&2
            exit 1
        fi
        got=$(identify -format '%m %wx%h' "$OUT/zimWandblatt.jpg")
        [[ $got == "JPEG $size" ]] || { echo "unexpected wallpaper: $got" >&2; exit 1; }
    done

    # The two run side by side, as a pipe does; nothing but the JPEG is written.
    FLOOR_JPG=$WORK/floor-$size.jpg
    floor="sh -c 'djpeg $PIC | cjpeg -quality 90 -outfile $FLOOR_JPG'"

    pairs=(floor "$floor")
    for i in "${!commands[@]}"; do
        pairs+=("${names[$i]}" "${commands[$i]}")
    done
    echo "== $size, $n entries"
    "${CLEAN_ENV[@]}" python3 - "$RUNS" "$size" "$n" "$goal" "${pairs[@]}" >>"$RESULTS" <<'EOF'
import resource, shlex, statistics, subprocess, sys, time
runs, size, n, goal = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
# Pairs of name and command, the floor first.
names = sys.argv[5::2]
commands = sys.argv[6::2]
def run(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(shlex.split(cmd), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
for cmd in commands:  # warm-up
    run(cmd)
walls = {name: [] for name in names}
cpus = {name: [] for name in names}
# The order turns round by round: a run's predecessor (its exiting processes, the caches it
# left) affects it, and no command is always the one after the floor.
pairs = list(zip(names, commands))
for round in range(runs):
    for name, cmd in pairs[round % len(pairs):] + pairs[:round % len(pairs)]:
        wall, cpu = run(cmd)
        walls[name].append(wall)
        cpus[name].append(cpu)
for name in names:
    sys.stderr.write(f'  {name:>9}: wall median {statistics.median(walls[name]) * 1000:7.1f} ms, '
                     f'cpu mean {statistics.mean(cpus[name]) * 1000:7.1f} ms\n')
    if name != "floor":
        print(f'{size}\t{n}\t{name}\t{goal}\t{statistics.median(walls[name]):.4f}\t'
              f'{statistics.median(walls["floor"]):.4f}\t{statistics.mean(cpus[name]):.4f}\t'
              f'{statistics.mean(cpus["floor"]):.4f}')
EOF
    echo
done

echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
python3 - "$RESULTS" <<'EOF'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1]) if line.strip()]
# Wall: median elapsed time. CPU: mean user + system time, which a busy machine disturbs less.
print(f'{"size":>10} {"entries":>8} {"program":>9} {"wall ms":>8} {"floor":>7} {"ratio":>6} {"cpu ms":>8} '
      f'{"floor":>7} {"ratio":>6}  goal (wall)')
missed = False
for size, n, name, goal, run, floor, cpu, cpuFloor in rows:
    ratio = float(run) / float(floor)
    cpuRatio = float(cpu) / float(cpuFloor)
    mark = ""
    if goal != "-" and name == "display":
        ok = ratio <= float(goal)
        missed |= not ok
        mark = f'{"met" if ok else "MISSED"} (<= {goal})'
    print(f'{size:>10} {n:>8} {name:>9} {float(run) * 1000:>8.1f} {float(floor) * 1000:>7.1f} {ratio:>6.2f} '
          f'{float(cpu) * 1000:>8.1f} {float(cpuFloor) * 1000:>7.1f} {cpuRatio:>6.2f}  {mark}')
sys.exit(1 if missed else 0)
EOF
