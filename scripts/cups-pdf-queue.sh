#!/usr/bin/env bash
# A print queue that writes PDF files, for the tests that print through the print system:
#   cups-pdf-queue.sh start   starts cupsd when it is not running and adds the queue
#   cups-pdf-queue.sh stop    removes the queue, and stops cupsd when this script started it
# Test suites run at once on one machine share the queue: each start is counted, and only the
# last stop removes it.
# The queue is "TerravoxPDF"; its files land in $TVX_CUPS_PDF_DIR (default /tmp/terravox-cups-pdf).
# Without cupsd or cups-pdf installed, start says so and exits 0: the tests that need the queue
# skip themselves when they do not find it.
set -uo pipefail

QUEUE=TerravoxPDF
OUT=${TVX_CUPS_PDF_DIR:-/tmp/terravox-cups-pdf}
STATE=/tmp/terravox-cups-pdf.started
USERS=/tmp/terravox-cups-pdf.users
exec 9>/tmp/terravox-cups-pdf.lock
flock 9

users() { cat "$USERS" 2>/dev/null || echo 0; }

ppd() {
  for f in /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd; do
    [ -f "$f" ] && { echo "$f"; return; }
  done
}

case "${1:-}" in
  start)
    if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null || [ -z "$(ppd)" ]; then
      echo "cups or cups-pdf not installed: no queue"
      exit 0
    fi
    if ! lpstat -r 2>/dev/null | grep -q "is running"; then
      cupsd -f >/dev/null 2>&1 9>&- &
      echo $! > "$STATE"
      for _ in $(seq 50); do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.1; done
    fi
    mkdir -p "$OUT"
    chmod 1777 "$OUT"
    if [ -f /etc/cups/cups-pdf.conf ] && ! grep -q "^Out $OUT\$" /etc/cups/cups-pdf.conf; then
      sed -i "s|^#\?Out .*|Out $OUT|" /etc/cups/cups-pdf.conf 2>/dev/null || echo "cups-pdf.conf not writable"
    fi
    if ! lpadmin -p "$QUEUE" -E -v cups-pdf:/ -P "$(ppd)" || ! cupsenable "$QUEUE" || ! cupsaccept "$QUEUE"; then
      # Without the rights to add a queue (not root, no lpadmin group) there is none.
      echo "the print system refused the queue: no queue"
      exit 0
    fi
    echo $(($(users) + 1)) > "$USERS"
    echo "queue $QUEUE writes to $OUT"
    ;;
  stop)
    left=$(($(users) - 1))
    if [ "$left" -gt 0 ]; then
      echo "$left" > "$USERS"
      echo "the queue stays for $left other run(s)"
      exit 0
    fi
    rm -f "$USERS"
    command -v lpadmin >/dev/null && lpadmin -x "$QUEUE" 2>/dev/null
    if [ -f "$STATE" ]; then
      kill "$(cat "$STATE")" 2>/dev/null
      rm -f "$STATE"
    fi
    exit 0
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
