#!/usr/bin/env bash
# Runs the scripted session on the sample map in the reference host program under Wine and
# checks its result against independently computed coordinates.
#   village.sh RUN_IN_WINE SESSION_DIR PROGRAM SOURCE_DIR OUTPUT_DIR REMOVE_REGISTRATION
# The session installs the add-on; REMOVE_REGISTRATION, the program that removes the add-on's
# keys, runs before and after it.
set -eu
run_in_wine=$1 session=$2 program=$3 source=$4 output=$5 remove_registration=$6
rm -rf "$output"
cd "$source"
"$run_in_wine" "$session" "$remove_registration"
trap '"$run_in_wine" "$session" "$remove_registration"' EXIT
"$run_in_wine" "$session" "$program" samples/village.geojson samples/village.session "$output"
python3 tests/demo/check_village.py samples/village.geojson "$output"
