# shellcheck shell=bash
# What the scripts of scripts/ share, sourced by them from the repository's root: installing
# what is missing, configuring and building the builds of CMakePresets.json, and a Wine session
# of its own around the Win32 programs that a script runs.

# Parallel compile and test jobs: all of the machine's processors, or M2_JOBS when it is set.
jobs=${M2_JOBS:-$(nproc)}

# configure_preset PRESET [BUILD_DIR]: configures the build of a configure preset, quietly, in the
# preset's own folder or in BUILD_DIR.
configure_preset() {
  local preset=$1 dir=${2:-}
  if [ -n "$dir" ]; then
    cmake --preset "$preset" -B "$dir" >/dev/null
  else
    cmake --preset "$preset" >/dev/null
  fi
}

# build_preset PRESET [TARGET...]: builds the targets named, else the build preset's own, in the
# preset's folder.
build_preset() {
  local preset=$1; shift
  cmake --build --preset "$preset" -j "$jobs" ${1+--target "$@"}
}

# build_folder BUILD_DIR [TARGET...]: the same in a build folder of the caller's choice.
build_folder() {
  local dir=$1; shift
  cmake --build "$dir" -j "$jobs" ${1+--target "$@"}
}

# setup_and_build_win32 SETUP_ARGUMENT HEADING TARGET...: installs what is missing
# (scripts/setup.sh with the argument, "" for none), prints the heading (unless ""), then
# configures the Win32 build in build/win32 and builds the targets named, quietly.
setup_and_build_win32() {
  local what=$1 heading=$2; shift 2
  ./scripts/setup.sh ${what:+"$what"}
  [ -z "$heading" ] || echo "$heading"
  configure_preset win32
  build_preset win32 "$@" >/dev/null
}

# start_wine_session SESSION_DIR: starts a Wine session of its own (tests/wine/session.sh) with
# the Win32 build's desktop program, and stops it when the script ends. M2_WINE_DISPLAY, when
# set, names the display it uses.
start_wine_session() {
  wine_session=$1
  tests/wine/session.sh start "$wine_session" build/win32/tests/start_desktop.exe
  trap stop_wine_session EXIT
}

# stop_wine_session: stops the session that start_wine_session started, once.
stop_wine_session() {
  [ -n "${wine_session:-}" ] || return 0
  tests/wine/session.sh stop "$wine_session"
  wine_session=
  trap - EXIT
}
