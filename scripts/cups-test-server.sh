#!/usr/bin/env bash
# A print server for the printing tests: CUPS with one cups-pdf queue whose
# "printed" sheets land as PDF files in a folder the tests can read.
#
#   scripts/cups-test-server.sh start [DIR]   prints the output folder on stdout
#   scripts/cups-test-server.sh stop  [DIR]
#
# DIR defaults to $RUMIKA_CUPS_PDF_DIR, else /tmp/rumika-cups-pdf. The queue is
# named RumikaPDF (the tests take it from RUMIKA_CUPS_PRINTER). A test that needs
# a printer that fails makes its own queue on the device cups-pdf:/rumika-broken,
# which gives every job up (RUMIKA_CUPS_BROKEN_DEVICE). A second queue,
# RumikaOff (RUMIKA_CUPS_OFF_PRINTER), is a printer that is switched off: its
# device takes no connection, and the queue holds each job to try again, as
# Debian's own setting has it (error policy retry-job). A scheduler that
# is already running is used as it is and left running at stop; one this script
# started (there is no systemd here) is stopped by its process id.
set -euo pipefail

QUEUE=RumikaPDF
OFF_QUEUE=RumikaOff
# A port of this machine where nothing listens; the socket backend, told to
# give up a connection after a second, then fails the job after its first wait
# of five seconds.
OFF_DEVICE='socket://127.0.0.1:9/?contimeout=1'
# The queue's URI names this; cups-pdf then reads /etc/cups/cups-pdf-rumika.conf.
BACKEND_NAME=rumika
CONF=/etc/cups/cups-pdf-$BACKEND_NAME.conf
BROKEN_CONF=/etc/cups/cups-pdf-$BACKEND_NAME-broken.conf
MODEL=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd

action=${1:-}
out=${2:-${RUMIKA_CUPS_PDF_DIR:-/tmp/rumika-cups-pdf}}
pidfile=/run/rumika-test-cupsd.pid

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

scheduler_running() {
  lpstat -r 2>/dev/null | grep -q 'scheduler is running'
}

start() {
  command -v cupsd >/dev/null && command -v lpadmin >/dev/null || {
    echo "cups-test-server: CUPS is not installed (packages cups cups-client printer-driver-cups-pdf)" >&2
    exit 1
  }
  [ -e /usr/lib/cups/backend/cups-pdf ] || {
    echo "cups-test-server: the cups-pdf backend is missing (package printer-driver-cups-pdf)" >&2
    exit 1
  }

  $sudo mkdir -p "$out"
  # cups-pdf writes as the job's user; every user of the machine may print here.
  $sudo chmod 1777 "$out"
  # Settings only: a comment line here was seen to end up in the job titles
  # cups-pdf names its files after.
  $sudo tee "$CONF" >/dev/null <<EOF
Out $out
AnonDirName $out
UserUMask 0000
Grp lpadmin
EOF
  # A second name for the same backend whose output folder cannot be made: a
  # queue on it takes jobs, and the backend gives each one up a moment later,
  # as a printer that fails does.
  $sudo tee "$BROKEN_CONF" >/dev/null <<EOF
Out /dev/null/rumika
AnonDirName /dev/null/rumika
EOF

  if ! scheduler_running; then
    $sudo sh -c 'cupsd -f >/dev/null 2>&1 & echo $! > "$1"' sh "$pidfile"
    for _ in $(seq 100); do
      scheduler_running && break
      sleep 0.1
    done
    scheduler_running || {
      echo "cups-test-server: cupsd did not start" >&2
      exit 1
    }
  fi

  # lpadmin warns that printer drivers are deprecated; the queue works all the same.
  $sudo lpadmin -p "$QUEUE" -v "cups-pdf:/$BACKEND_NAME" -m "$MODEL" -E 2> >(grep -v deprecated >&2)
  # A queue without a driver: the document goes to the device as it is.
  $sudo lpadmin -p "$OFF_QUEUE" -v "$OFF_DEVICE" -o printer-error-policy=retry-job -E \
    2> >(grep -v deprecated >&2)
  echo "$out"
}

stop() {
  if scheduler_running; then
    $sudo lpadmin -x "$QUEUE" 2>/dev/null || true
    # Its held jobs go with it.
    $sudo lpadmin -x "$OFF_QUEUE" 2>/dev/null || true
  fi
  if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    # Only the scheduler this script started, by its process id.
    if [ -n "$pid" ] && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = cupsd ]; then
      $sudo kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do
        [ -d /proc/"$pid" ] || break
        sleep 0.1
      done
    fi
    $sudo rm -f "$pidfile"
  fi
  $sudo rm -f "$CONF" "$BROKEN_CONF"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: $0 start|stop [output-folder]" >&2
    exit 2
    ;;
esac
