# What the installer's tests share, sourced after they set run (tests/wine/run-in-wine.sh),
# session (the session's folder) and desktop (the desktop program): a Wine prefix and a display
# of their own, made anew for each run and ended when the test ends, so that no installer state
# is carried from one run to the next or into the other tests; out/ for what the test keeps;
# w to run a program in the prefix; windows_path for a file's path as Windows sees it.

fail() {
  echo "FAIL: $*"
  exit 1
}

wine_dir=$(dirname "$run")
rm -rf "$session"
"$wine_dir/session.sh" start "$session" "$desktop" >/dev/null || fail "the Wine session does not start"
trap '"$wine_dir/session.sh" end "$session"' EXIT
out=$session/out
mkdir -p "$out"

w() { "$run" "$session" "$@"; }
windows_path() { w winepath -w "$1" 2>/dev/null | tr -d '\r'; }
