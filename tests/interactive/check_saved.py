#!/usr/bin/env python3
"""Checks the maps that the interactive scenario saved from the window, against the sample:

  check_saved.py SAMPLE.geojson TURNED.geojson UNDONE.geojson [REDONE.geojson]

TURNED: parcels 2 and 3 moved by exactly (-12.5, 30.25), then each turned as a chain of three
copies, 12°30' further each time, about (172.5, 140), without their attribute data; every other
object as in the sample. UNDONE: after two steps back, the sample's objects again. REDONE: the
two steps redone and written by Save to the map's file: TURNED's map again.
"""
import json
import math
import sys

sys.path.insert(0, f"{sys.path[0]}/../demo")
from geojson_files import positions  # noqa: E402
from session_checks import check, failures, turned  # noqa: E402

MOVED = {"Участок 2", "Участок 3"}
SHIFT = (-12.5, 30.25)
CENTRE = (172.5, 140.0)
STEP = math.radians(12.5)
COPIES = 3
TOLERANCE = 1e-9  # map units; the coordinates are about 100 to 300

def features(path):
    return json.load(open(path, encoding="utf-8"))["features"]


def label(feature):
    return (feature.get("properties") or {}).get("label")


def close(got, expected):
    return len(got) == len(expected) and all(
        math.hypot(g[0] - e[0], g[1] - e[1]) < TOLERANCE for g, e in zip(got, expected))


def same_object(name, source, got, expected_positions):
    """The saved object is the sample's, with these positions."""
    check(got.get("layer") == source.get("layer"), f"{name}: layer {got.get('layer')}, not {source.get('layer')}")
    check(list(got["properties"].items()) == list(source["properties"].items()),
          f"{name}: properties {got['properties']}")
    check(got.get("pointKinds") == source.get("pointKinds"), f"{name}: point kinds {got.get('pointKinds')}")
    check(got["geometry"]["type"] == source["geometry"]["type"], f"{name}: geometry {got['geometry']['type']}")
    check(positions(got["geometry"]) == expected_positions,
          f"{name}: positions {positions(got['geometry'])}, not {expected_positions}")


def check_turned(sample, saved, name="turned"):
    check(len(saved) == len(sample) + len(MOVED) * COPIES,
          f"{name}: {len(saved)} objects, not {len(sample)} and {len(MOVED) * COPIES} copies")
    moved = {}
    for source, got in zip(sample, saved):
        expected = positions(source["geometry"])
        if label(source) in MOVED:
            expected = [[p[0] + SHIFT[0], p[1] + SHIFT[1]] + p[2:] for p in expected]
            moved[label(source)] = expected
        same_object(f"{name}: {label(source)}", source, got, expected)
    # Each moved parcel's chain: copy k is the parcel turned k steps, in whichever order the two
    # chains were made.
    wanted = {(name, k): [turned(p, CENTRE, k * STEP) for p in points]
              for name, points in moved.items() for k in range(1, COPIES + 1)}
    for number, copy in enumerate(saved[len(sample):], start=1):
        got = positions(copy["geometry"])
        match = next((key for key, points in wanted.items() if close(got, points)), None)
        check(match is not None, f"{name}: copy {number} is no parcel turned 1 to {COPIES} steps: {got}")
        if match:
            del wanted[match]
        check(not copy.get("properties"), f"{name}: copy {number} carries properties {copy.get('properties')}")
    check(not wanted, f"{name}: no copies for {sorted(wanted)}")


def check_undone(sample, saved):
    check(len(saved) == len(sample), f"undone: {len(saved)} objects, not {len(sample)}")
    for source, got in zip(sample, saved):
        same_object(f"undone: {label(source)}", source, got, positions(source["geometry"]))


def main(sample_path, turned_path, undone_path, redone_path=None):
    sample = features(sample_path)
    check_turned(sample, features(turned_path))
    check_undone(sample, features(undone_path))
    if redone_path:
        check_turned(sample, features(redone_path), "redone")
    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print("the saved maps are the sample moved and turned, the sample again"
              + (", and moved and turned once more" if redone_path else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
