#!/usr/bin/env bash
# Starts and ends the Wine session of one build: an Xvfb on a free display of its own and a
# Wine prefix inside the build tree, with Wine's own fonts. A DISPLAY that the machine already has is left alone;
# the Xvfb started here is ended by its process id. With M2_WINE_DISPLAY set (":0", say), the
# session uses that display instead of starting an Xvfb, and leaves it running at the end.
# Wine's windows are unmanaged on the Xvfb started here, which has no window manager; on a
# display that is given, the desktop's window manager manages them (and so keeps a tool window
# above the window that owns it, as Windows does). M2_WINE_MANAGED=1 or 0 says which, whatever
# the display: 0 for a given Xvfb without a window manager, 1 for one with a window manager.
#   session.sh start SESSION_DIR [DESKTOP_PROGRAM]
#   session.sh stop SESSION_DIR
#   session.sh end SESSION_DIR     stops it and removes its prefix (some 1.3 GB), for a test's
#                                  own session that the next run makes anew anyway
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

# Wine's own fonts (Debian's fonts-wine: MS Sans Serif, Tahoma, Marlett, ...), which the
# add-on's windows, the message boxes and the caption buttons are drawn in. Debian's Wine does
# not load them from the folder the package puts them in, so they are copied into the prefix's
# Fonts folder, where Wine loads every TrueType font by itself and a bitmap font when it is
# named under ...\CurrentVersion\Fonts. The prefix names the Western face of MS Sans Serif
# (sserife.fon); the Cyrillic one (sserifer.fon), which the add-on's windows ask for, Wine names
# only when the system's code page is Cyrillic, so it is named here. Without the package the
# prefix has none of them, and GDI falls back to the machine's fonts.
install_fonts() {
  local wine_fonts=/usr/share/wine/fonts fonts="$WINEPREFIX/drive_c/windows/Fonts"
  [ -d "$wine_fonts" ] || return 0
  mkdir -p "$fonts"
  cp -u "$wine_fonts"/* "$fonts"/
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
    /v 'MS Sans Serif (Cyrillic)' /d sserifer.fon /f </dev/null >>"$session/wineboot.log" 2>&1 || true
}

# A new prefix is a copy of one that wineboot made once for this user and this Wine, kept in
# the temporary folder. The system folders (some 1.3 GB of Wine's DLLs, which nothing writes
# after wineboot) are shared as hard links, the rest (some 30 MB: the registry, the profile) is
# copied. A test's own session thus takes a moment and no disk, where wineboot took seconds and
# wrote 1.3 GB: with several sessions starting at once, that writing stalled every Wine process
# of the machine for seconds, also the tests of sessions already running.
make_prefix() {
  local template
  template="${TMPDIR:-/tmp}/objops-wine-prefix-$(id -u)-$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.' _)"
  (
    flock 9
    if [ ! -f "$template/made" ]; then
      rm -rf "$template"
      WINEPREFIX="$template" wineboot -i </dev/null >"$session/wineboot.log" 2>&1 || true
      WINEPREFIX="$template" wineserver -w </dev/null >/dev/null 2>&1 || true
      [ -d "$template/drive_c/windows" ] && touch "$template/made"
    fi
    [ -f "$template/made" ] || exit 1
    mkdir -p "$WINEPREFIX"
    local system=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs) folder
    tar -C "$template" --exclude=./made "${system[@]/#/--exclude=./}" -cf - . | tar -C "$WINEPREFIX" -xf -
    for folder in "${system[@]}"; do
      if [ -d "$template/$folder" ]; then
        mkdir -p "$WINEPREFIX/$(dirname "$folder")"
        cp -al "$template/$folder" "$WINEPREFIX/$folder" 2>/dev/null || cp -a "$template/$folder" "$WINEPREFIX/$folder"
      fi
    done
  ) 9>"$template.lock" || wineboot -i </dev/null >"$session/wineboot.log" 2>&1 || true
}

start() {
  local managed=${M2_WINE_MANAGED:-}
  if [ -z "$managed" ]; then
    if [ -n "${M2_WINE_DISPLAY:-}" ]; then managed=1; else managed=0; fi
  fi
  case "$managed" in
    1) managed=Y ;;
    0) managed=N ;;
    *) echo "M2_WINE_MANAGED is 1 or 0, not \"$managed\"" >&2; exit 2 ;;
  esac
  stop
  local n=90
  if [ -n "${M2_WINE_DISPLAY:-}" ]; then
    n=${M2_WINE_DISPLAY#:}
  else
    # Sessions that start at the same time may pick the same free number: the display is ours
    # only when its lock file names our Xvfb; else the next number is tried.
    local pid=
    for _ in $(seq 40); do
      while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$session/xvfb.log" 2>&1 &
      pid=$!
      echo "$pid" >"$session/xvfb.pid"
      for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ] && break
        sleep 0.1
      done
      kill -0 "$pid" 2>/dev/null && [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ] && break
      kill "$pid" 2>/dev/null || true
      rm -f "$session/xvfb.pid"
      pid=
      n=$((n + 1))
    done
    [ -n "$pid" ] || { echo "Xvfb did not start: $(cat "$session/xvfb.log")" >&2; exit 1; }
  fi
  echo ":$n" >"$session/display"
  export DISPLAY=":$n"
  if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
    echo "creating Wine prefix $WINEPREFIX"
    make_prefix
    [ -d "$WINEPREFIX/drive_c/windows" ] || { cat "$session/wineboot.log" >&2; exit 1; }
  fi
  # Start the server, Wine's services and the desktop process here, with their output
  # going to a log: a process that Wine starts in the background keeps the standard output
  # of whichever program first needed it, and CTest would wait for it to close.
  wineserver -p </dev/null >>"$session/wineboot.log" 2>&1 || true
  # Xvfb has no window manager: unmanaged windows spare the X11 driver its wait of about
  # two seconds for every top-level window it closes. Under a window manager they must be
  # managed: unmanaged ones it neither stacks nor focuses, so that a click on the main window
  # raises it above its tool windows, which then take no keys.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f </dev/null >>"$session/wineboot.log" 2>&1 || true
  install_fonts
  wineboot </dev/null >>"$session/wineboot.log" 2>&1 || true
  if [ -n "$desktop_program" ]; then
    wine "$desktop_program" </dev/null >>"$session/wineboot.log" 2>&1 || true
  fi
  echo "Wine session on display :$n"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  end) stop && rm -rf "$WINEPREFIX" ;;
  *) echo "usage: $0 start|stop|end SESSION_DIR" >&2; exit 2 ;;
esac
