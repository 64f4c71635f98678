#!/usr/bin/env bash
# A private CUPS scheduler with one PDF queue, for the printing tests and for trying out
# printing by hand. It runs beside any system CUPS: its own configuration, spool and log
# folders under DIR, listening only on the socket DIR/cups.sock, never on a network port.
#
#   scripts/cups-test-queue.sh start DIR [QUEUE]   start cupsd and add the queue (default "PDF")
#   scripts/cups-test-queue.sh stop DIR            stop the cupsd started in DIR and remove its files
#
# Clients find it with CUPS_SERVER=DIR/cups.sock. The queue uses the cups-pdf backend and
# writes every job as a PDF file into DIR/out. Jobs are kept in the history, so
# `lpstat -h DIR/cups.sock -W completed -o` lists the finished ones.
#
# cupsd and the cups-pdf backend need root. When they cannot be had (not root, CUPS not
# installed), start writes the reason into DIR/unavailable and exits 0, and the tests that need
# the queue skip; a scheduler that is there but fails to start is an error (exit 1).
set -euo pipefail

action="${1:-}"
dir="${2:-}"
queue="${3:-PDF}"
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR [QUEUE]" >&2
  exit 2
fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
socket="$dir/cups.sock"
# cups-pdf reads a configuration of its own for the queue named in its device URI; the name
# is unique per folder, so two builds can run their schedulers side by side.
backend_name="zim-$(printf '%s' "$dir" | md5sum | cut -c1-12)"
backend_conf="/etc/cups/cups-pdf-$backend_name.conf"

stop_scheduler() {
  if [ -f "$dir/cupsd.pid" ]; then
    local pid
    pid="$(cat "$dir/cupsd.pid")"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid"
      for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
    rm -f "$dir/cupsd.pid"
  fi
  rm -f "$backend_conf"
}

unavailable() {
  echo "$1" > "$dir/unavailable"
  echo "cups-test-queue: $1; the tests that print on a real queue will skip" >&2
  exit 0
}

case "$action" in
stop)
  stop_scheduler
  rm -rf "$dir"
  exit 0
  ;;
start) ;;
*)
  echo "usage: $0 start|stop DIR [QUEUE]" >&2
  exit 2
  ;;
esac

stop_scheduler
rm -rf "$dir"
mkdir -p "$dir"

[ "$(id -u)" -eq 0 ] || unavailable "cupsd and the cups-pdf backend need root"
cupsd_bin="$(command -v cupsd || true)"
[ -n "$cupsd_bin" ] || [ ! -x /usr/sbin/cupsd ] || cupsd_bin=/usr/sbin/cupsd
[ -n "$cupsd_bin" ] || unavailable "cupsd is not installed (packages cups, cups-daemon)"
backend=/usr/lib/cups/backend/cups-pdf
[ -x "$backend" ] || unavailable "the cups-pdf backend is not installed (package printer-driver-cups-pdf)"
ppd=""
for candidate in /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd \
  /usr/share/cups/model/CUPS-PDF_opt.ppd /usr/share/cups/model/CUPS-PDF.ppd; do
  if [ -f "$candidate" ]; then
    ppd="$candidate"
    break
  fi
done
[ -n "$ppd" ] || unavailable "no PPD of cups-pdf found"
command -v lpadmin > /dev/null || unavailable "lpadmin is not installed (package cups-client)"

mkdir -p "$dir/conf/ppd" "$dir/conf/ssl" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" \
  "$dir/out" "$dir/cups-pdf-spool"
# The filters run as the user lp and need the spool and temporary folders.
chgrp -R lp "$dir/spool" "$dir/cache" "$dir/state" 2> /dev/null || true
chmod 0710 "$dir/spool"
chmod 1770 "$dir/spool/tmp"
chmod 0770 "$dir/cache" "$dir/state"
chmod 0755 "$dir" "$dir/out"

cat > "$dir/conf/cups-files.conf" << EOF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice No
EOF

cat > "$dir/conf/cupsd.conf" << EOF
Listen $socket
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
LogLevel warn
PreserveJobHistory Yes
PreserveJobFiles No
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF

cat > "$backend_conf" << EOF
Out $dir/out
AnonDirName $dir/out
Spool $dir/cups-pdf-spool
Log $dir/log
Label 2
UserUMask 0022
Grp lp
EOF

# In the foreground of a process of its own, so its process id is known for stop; no output
# pipe stays open to the caller, who would otherwise wait for it.
setsid "$cupsd_bin" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
  < /dev/null > "$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid"

export CUPS_SERVER="$socket"
for _ in $(seq 1 100); do
  if lpstat -r 2> /dev/null | grep -q "is running"; then
    break
  fi
  sleep 0.1
done
if ! lpstat -r 2> /dev/null | grep -q "is running"; then
  echo "cups-test-queue: cupsd did not start; its log:" >&2
  cat "$dir/log/error_log" >&2 2> /dev/null || true
  stop_scheduler
  exit 1
fi

# The queue turns the PDF of a job into PostScript for cups-pdf; pdftocairo keeps the fonts as
# TrueType there, so the text of the PDF that cups-pdf writes can be read back (the default
# renderer leaves glyphs without their characters).
lpadmin -p "$queue" -E -v "cups-pdf:/$backend_name" -P "$ppd" -o printer-is-shared=false \
  -o pdftops-renderer-default=pdftocairo 2> /dev/null
lpadmin -d "$queue"
echo "cups-test-queue: queue $queue on CUPS_SERVER=$socket writes into $dir/out"
