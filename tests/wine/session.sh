#!/usr/bin/env bash
# Starts and ends the Wine session of one build: an Xvfb on a free display of its own and a
# Wine prefix inside the build tree. A DISPLAY that the machine already has is left alone;
# the Xvfb started here is ended by its process id. With M2_WINE_DISPLAY set (":0", say), the
# session uses that display instead of starting an Xvfb, and leaves it running at the end.
#   session.sh start SESSION_DIR [DESKTOP_PROGRAM]
#   session.sh stop SESSION_DIR
set -eu
action=$1
mkdir -p "$2"
session=$(cd "$2" && pwd)
desktop_program=${3:-}

export WINEPREFIX="$session/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

stop() {
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -f "$session/xvfb.pid" ]; then
    pid=$(cat "$session/xvfb.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$session/xvfb.pid"
  fi
  rm -f "$session/display"
}

start() {
  stop
  local n=90
  if [ -n "${M2_WINE_DISPLAY:-}" ]; then
    n=${M2_WINE_DISPLAY#:}
  else
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$session/xvfb.log" 2>&1 &
    echo $! >"$session/xvfb.pid"
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$(cat "$session/xvfb.pid")" 2>/dev/null || { echo "Xvfb :$n did not start" >&2; exit 1; }
      sleep 0.1
    done
  fi
  echo ":$n" >"$session/display"
  export DISPLAY=":$n"
  if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
    echo "creating Wine prefix $WINEPREFIX"
    wineboot -i </dev/null >"$session/wineboot.log" 2>&1 || true
    [ -d "$WINEPREFIX/drive_c/windows" ] || { cat "$session/wineboot.log" >&2; exit 1; }
  fi
  # Start the server, Wine's services and the desktop process here, with their output
  # going to a log: a process that Wine starts in the background keeps the standard output
  # of whichever program first needed it, and CTest would wait for it to close.
  wineserver -p </dev/null >>"$session/wineboot.log" 2>&1 || true
  # Xvfb has no window manager: unmanaged windows spare the X11 driver its wait of about
  # two seconds for every top-level window it closes.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$session/wineboot.log" 2>&1 || true
  wineboot </dev/null >>"$session/wineboot.log" 2>&1 || true
  if [ -n "$desktop_program" ]; then
    wine "$desktop_program" </dev/null >>"$session/wineboot.log" 2>&1 || true
  fi
  echo "Wine session on display :$n"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop SESSION_DIR" >&2; exit 2 ;;
esac
