#!/usr/bin/env bash
# Times what setting the wallpaper costs on GNOME, end to end through the desktop's real
# settings service: a private D-Bus session bus with Debian's dconf-service and GNOME's schemas
# (gsettings-desktop-schemas). Each figure is a run that sets the wallpaper through GSettings
# against the same run with a no-op install command ("WallpaperBefehl" = true), timed
# alternately in the same rounds:
#   - the display program at 1920 x 1080 with 1,000 entries and a JPEG background;
#   - a navigator step (bench_navigator_step: the entries read again, another date produced
#     and installed), as Google Benchmark's mean over its repetitions.
#
#   bench/gnome_runs.sh BUILD_DIR      (configured with -DCMAKE_BUILD_TYPE=Release; build
#                                       zimWandblatt_Anzeigen zim_bench_datafile bench_navigator_step)
# Environment: RUNS rounds (default 20), GOAL ratio (default 1.15), KEEP=1 keeps the work folder,
# BASELINE another build's zimWandblatt_Anzeigen whose display runs are timed in the same rounds.
# Exit status 1 when a goal is missed.
set -euo pipefail

BUILD=${1:?usage: gnome_runs.sh BUILD_DIR}
BUILD=$(cd "$BUILD" && pwd)
PROG=$BUILD/display/zimWandblatt_Anzeigen
MAKER=$BUILD/bench/zim_bench_datafile
STEP=$BUILD/bench/bench_navigator_step
RUNS=${RUNS:-20}
GOAL=${GOAL:-1.15}
BASELINE=${BASELINE:-}
DCONF=/usr/libexec/dconf-service

for tool in dbus-daemon gsettings convert python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done
[[ -x $DCONF ]] || { echo "missing $DCONF (dconf-service)" >&2; exit 2; }
for file in "$PROG" "$MAKER" "$STEP"; do
    [[ -x $file ]] || { echo "not built: $file" >&2; exit 2; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zim-gnome-runs-XXXXXX")
BUS_PID= DCONF_PID=
cleanup() {
    [[ -n $DCONF_PID ]] && kill "$DCONF_PID" 2>/dev/null || true
    [[ -n $BUS_PID ]] && kill "$BUS_PID" 2>/dev/null || true
    [[ ${KEEP:-0} == 1 ]] || rm -rf "$WORK"
}
trap cleanup EXIT
HOMEDIR=$WORK/home
mkdir -p "$HOMEDIR"/{Dokumente,Bilder,config,data,runtime} "$WORK/out"
chmod 700 "$HOMEDIR/runtime"
printf 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"\nXDG_PICTURES_DIR="$HOME/Bilder"\n' >"$HOMEDIR/config/user-dirs.dirs"

cat >"$WORK/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$WORK/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

# The session: no DISPLAY, GNOME named, GIO's own choice of settings backend (dconf).
ENVIRONMENT=(env -i "PATH=/usr/local/bin:/usr/bin:/bin" "HOME=$HOMEDIR" "XDG_CONFIG_HOME=$HOMEDIR/config"
    "XDG_DATA_HOME=$HOMEDIR/data" "XDG_RUNTIME_DIR=$HOMEDIR/runtime" "XDG_DOCUMENTS_DIR=$HOMEDIR/Dokumente"
    "XDG_PICTURES_DIR=$HOMEDIR/Bilder" "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8"
    "XDG_CURRENT_DESKTOP=GNOME" "DBUS_SESSION_BUS_ADDRESS=unix:path=$WORK/bus")

dbus-daemon --config-file="$WORK/bus.conf" --nofork --nopidfile 2>/dev/null &
BUS_PID=$!
for _ in $(seq 100); do [[ -S $WORK/bus ]] && break; sleep 0.05; done
"${ENVIRONMENT[@]}" "$DCONF" &
DCONF_PID=$!
sleep 0.5

PIC=$WORK/hintergrund.jpg
convert -size 1920x1080 -seed 7 plasma:steelblue-orange -attenuate 0.4 +noise Gaussian -quality 90 "$PIC"
make_data() {  # FILE [KEY=VALUE ...]
    local file=$1
    shift
    "$MAKER" "$file" 1000 "Breite=1920" "Hoehe=1080" "GrafikD=$PIC" "AusgabeAls=1" \
        "Ausgabeverzeichnis=$WORK/out/" "XOffset=300" "YOffset=300" "TagBreite=200" "TagHoehe=150" "$@"
}
make_data "$WORK/gnome.ini"
make_data "$WORK/noop.ini" "WallpaperBefehl=true"

# The wallpaper must really be set through dconf.
"${ENVIRONMENT[@]}" "$PROG" "/INIFILE=$WORK/gnome.ini" >/dev/null
uri=$("${ENVIRONMENT[@]}" gsettings get org.gnome.desktop.background picture-uri)
[[ $uri == "'file://$WORK/out/zimWandblatt-"* ]] || { echo "GNOME's key not set: $uri" >&2; exit 1; }

echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"${ENVIRONMENT[@]}" python3 - "$RUNS" "$GOAL" "$PROG" "$WORK/gnome.ini" "$WORK/noop.ini" "$STEP" "$BASELINE" <<'PY'
import json, statistics, subprocess, sys, time
runs, goal, prog, gnome, noop, step, baseline = int(sys.argv[1]), float(sys.argv[2]), *sys.argv[3:]
def run(data, program=prog):
    start = time.perf_counter()
    subprocess.run([program, "/INIFILE=" + data], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start
def navigator(data):
    out = subprocess.run([step, data, "--benchmark_format=json", "--benchmark_min_time=1"],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"][0]["real_time"] / 1000.0
times = {"gnome": [], "noop": []}
before = {"gnome": [], "noop": []}
for r in range(runs + 1):
    order = [("gnome", gnome, prog, times), ("noop", noop, prog, times)]
    if baseline:
        order += [("gnome", gnome, baseline, before), ("noop", noop, baseline, before)]
    order = order[r % len(order):] + order[:r % len(order)]
    for name, data, program, figures in order:
        t = run(data, program)
        if r:  # the first round warms the caches
            figures[name].append(t)
steps = {"gnome": [], "noop": []}
for r in range(3):
    for name, data in ([("gnome", gnome), ("noop", noop)] if r % 2 else [("noop", noop), ("gnome", gnome)]):
        steps[name].append(navigator(data))
missed = False
if baseline:
    g, n = statistics.median(before["gnome"]), statistics.median(before["noop"])
    print(f"{'baseline run':>15}: GSettings {g * 1000:7.1f} ms, no-op command {n * 1000:7.1f} ms, ratio {g / n:.2f}")
for label, figures in (("display run", times), ("navigator step", steps)):
    g, n = statistics.median(figures["gnome"]), statistics.median(figures["noop"])
    ok = g / n <= goal
    missed |= not ok
    print(f"{label:>15}: GSettings {g * 1000:7.1f} ms, no-op command {n * 1000:7.1f} ms, "
          f"ratio {g / n:.2f} {'met' if ok else 'MISSED'} (<= {goal})")
sys.exit(1 if missed else 0)
PY
