# What the window tests' scripts share, sourced by them. report_failure_screen OUT SOURCE: the
# picture of the screen that the driver saved at a failure, as a PNG beside it.
report_failure_screen() {
  if [ -f "$1/failure-screen.bmp" ]; then
    python3 "$2/tests/interactive/bmp_to_png.py" "$1/failure-screen.bmp" "$1/failure-screen.png" &&
      echo "the screen at the failure: $1/failure-screen.png"
  fi
}

# A display of a window test's own: start_own_display FIRST LAST LOG
# starts an Xvfb of 1280 x 1024 (larger than the frame with its borders; the session's own is
# 1024 x 768) on the first free display from FIRST to LAST, logging to LOG, and sets n to its
# number and xvfb_pid to its process; stop_own_display ends it. The display is ours only when
# its lock file names our Xvfb: another may have started there at the same time.
xvfb_pid=
stop_own_display() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; }
start_own_display() {
  local first=$1 last=$2 log=$3
  for n in $(seq "$first" "$last"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    ours() { [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ]; }
    for _ in $(seq 100); do ours || ! kill -0 "$xvfb_pid" 2>/dev/null && break; sleep 0.1; done
    kill -0 "$xvfb_pid" 2>/dev/null && ours && return 0
    stop_own_display
    xvfb_pid=
  done
  return 1
}
