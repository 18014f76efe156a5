#!/usr/bin/env bash
# One shard of the fault sweep (GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX), in a Wine
# session and on a display of its own, so that the shards run beside each other and beside the
# programs that share the suite's desktop:
#   shard.sh RUN_IN_WINE SESSION_DIR DESKTOP_PROGRAM PROGRAM INDEX TOTAL
# The session is made anew for each run and ended, its prefix removed, when the shard ends.
set -u
run=$1 session=$2 desktop=$3 program=$4 index=$5 total=$6
wine_dir=$(dirname "$run")
"$wine_dir/session.sh" start "$session" "$desktop" >/dev/null || { echo "FAIL: the Wine session does not start"; exit 1; }
trap '"$wine_dir/session.sh" end "$session"' EXIT
GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$index "$run" "$session" "$program"
