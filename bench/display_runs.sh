#!/usr/bin/env bash
# Times whole runs of the display program zimWandblatt_Anzeigen as a user runs it, against the
# floor that no implementation can beat: the background picture decoded by libjpeg's djpeg and
# piped into cjpeg for a JPEG of the same size (quality 90), `djpeg | cjpeg`. The floor and the
# runs are timed alternately, one of each per round in an order that turns round by round, so a
# machine that gets busier or quieter affects both alike.
#
#   bench/display_runs.sh BUILD_DIR        (BUILD_DIR configured with -DCMAKE_BUILD_TYPE=Release)
#
# Environment:
#   CASES       "WIDTHxHEIGHT:ENTRIES:BUSY:GOAL ..." (default "1920x1080:1000:0:1.5
#               1920x1080:1000:2:1.6 3840x2160:10000:0:1.2"): BUSY processes spin beside the
#               runs (and the floor) for the length of the case; a GOAL of - only reports
#   CYCLE_DAYS  intervals of the cyclic entries, MIN-MAX days (default 2-60: about 150 entries
#               on every day at 10,000 entries); empty for the weekly-to-yearly mix
#   RUNS        rounds per case (default 10)
#   BASELINE    another zimWandblatt_Anzeigen (an older build) timed in the same rounds, for
#               figures before and after a change; a case where the program is slower than it
#               counts as missed
#   KEEP=1      keeps the work folder
#
# Every run sees a temporary HOME and XDG folders and no desktop variables but DISPLAY, which
# names an Xvfb server started here, and a PATH whose first folder holds a stand-in feh (the
# tool a plain X session sets its wallpaper with) that does nothing: the run finds and starts a
# desktop tool as in a session, without the tool's own cost. Nothing of the real user's files or
# desktop is touched. Needs Xvfb, djpeg/cjpeg (libjpeg-turbo-progs), ImageMagick's convert and
# identify, and python3. Exit status 1 when a goal is missed.
set -euo pipefail

BUILD=${1:?usage: display_runs.sh BUILD_DIR}
BUILD=$(cd "$BUILD" && pwd)
PROG=$BUILD/display/zimWandblatt_Anzeigen
MAKER=$BUILD/bench/zim_bench_datafile
RUNS=${RUNS:-10}
CASES=${CASES:-"1920x1080:1000:0:1.5 1920x1080:1000:2:1.6 3840x2160:10000:0:1.2"}
CYCLE_DAYS=${CYCLE_DAYS-2-60}
BASELINE=${BASELINE:-}
REFERENCE=11.03.2024  # the reference date of the generated data files

for tool in Xvfb djpeg cjpeg convert identify python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done
for file in "$PROG" "$MAKER" ${BASELINE:+"$BASELINE"}; do
    [[ -x $file ]] || { echo "not built: $file (ninja zimWandblatt_Anzeigen zim_bench_datafile)" >&2; exit 2; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zim-display-runs-XXXXXX")
XVFB_PID=
BUSY_PIDS=()
stop_busy() {
    local pid
    for pid in "${BUSY_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${BUSY_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    BUSY_PIDS=()
}
cleanup() {
    stop_busy
    if [[ -n $XVFB_PID ]]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    if [[ ${KEEP:-0} != 1 ]]; then rm -rf "$WORK"; fi
}
trap cleanup EXIT

HOMEDIR=$WORK/home
mkdir -p "$HOMEDIR"/{Dokumente,Bilder,config,data,cache,runtime} "$WORK/bin"
chmod 700 "$HOMEDIR/runtime"
printf 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"\nXDG_PICTURES_DIR="$HOME/Bilder"\n' >"$HOMEDIR/config/user-dirs.dirs"
printf '#!/bin/sh\nexit 0\n' >"$WORK/bin/feh"
chmod +x "$WORK/bin/feh"

# An X server on a display number of its own.
DISPLAY_NAME=
for number in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] && continue
    Xvfb ":$number" -screen 0 3840x2160x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
        [[ -e /tmp/.X11-unix/X$number ]] && break
        sleep 0.1
    done
    if [[ -e /tmp/.X11-unix/X$number ]]; then
        DISPLAY_NAME=":$number"
        break
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
done
[[ -n $DISPLAY_NAME ]] || { echo "no X server could be started" >&2; exit 2; }

# The environment of every timed command: the X server and the stand-in tool, no
# WAYLAND_DISPLAY or desktop names.
CLEAN_ENV=(env -i "PATH=$WORK/bin:/usr/local/bin:/usr/bin:/bin" "HOME=$HOMEDIR" "DISPLAY=$DISPLAY_NAME"
    "XDG_CONFIG_HOME=$HOMEDIR/config" "XDG_DATA_HOME=$HOMEDIR/data" "XDG_CACHE_HOME=$HOMEDIR/cache"
    "XDG_RUNTIME_DIR=$HOMEDIR/runtime" "XDG_DOCUMENTS_DIR=$HOMEDIR/Dokumente"
    "XDG_PICTURES_DIR=$HOMEDIR/Bilder" "LC_ALL=C.UTF-8")

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "rounds per case: $RUNS; cyclic entries: ${CYCLE_DAYS:-weekly to yearly} days; X server $DISPLAY_NAME"
echo

RESULTS=$WORK/results.tsv
: >"$RESULTS"

for case in $CASES; do
    IFS=: read -r size n busy goal <<<"$case"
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
    echo "== $size, $n entries, $busy busy processes"
    for _ in $(seq "$busy"); do
        sh -c 'while :; do :; done' &
        BUSY_PIDS+=($!)
    done
    "${CLEAN_ENV[@]}" python3 - "$RUNS" "$size" "$n" "$busy" "$goal" "${pairs[@]}" >>"$RESULTS" <<'EOF'
import resource, shlex, statistics, subprocess, sys, time
runs, size, n, busy, goal = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
# Pairs of name and command, the floor first.
names = sys.argv[6::2]
commands = sys.argv[7::2]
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
        print(f'{size}\t{n}\t{busy}\t{name}\t{goal}\t{statistics.median(walls[name]):.4f}\t'
              f'{statistics.median(walls["floor"]):.4f}\t{statistics.mean(cpus[name]):.4f}\t'
              f'{statistics.mean(cpus["floor"]):.4f}')
EOF
    stop_busy
    echo
done

echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
python3 - "$RESULTS" <<'EOF'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1]) if line.strip()]
# Wall: median elapsed time. CPU: mean user + system time, which a busy machine disturbs less.
print(f'{"size":>10} {"entries":>8} {"busy":>4} {"program":>9} {"wall ms":>8} {"floor":>7} {"ratio":>6} '
      f'{"cpu ms":>8} {"floor":>7} {"ratio":>6}  goal (wall)')
baseline = {(size, n, busy): float(run) for size, n, busy, name, goal, run, *_ in rows if name == "baseline"}
missed = False
for size, n, busy, name, goal, run, floor, cpu, cpuFloor in rows:
    ratio = float(run) / float(floor)
    cpuRatio = float(cpu) / float(cpuFloor)
    notes = []
    if name == "display":
        if goal != "-":
            ok = ratio <= float(goal)
            missed |= not ok
            notes.append(f'{"met" if ok else "MISSED"} (<= {goal})')
        if (size, n, busy) in baseline:
            slower = float(run) > baseline[(size, n, busy)]
            missed |= slower
            notes.append("SLOWER than the baseline" if slower else "not slower than the baseline")
    print(f'{size:>10} {n:>8} {busy:>4} {name:>9} {float(run) * 1000:>8.1f} {float(floor) * 1000:>7.1f} '
          f'{ratio:>6.2f} {float(cpu) * 1000:>8.1f} {float(cpuFloor) * 1000:>7.1f} {cpuRatio:>6.2f}  '
          f'{", ".join(notes)}')
sys.exit(1 if missed else 0)
EOF
