#!/usr/bin/env python3
"""Checks a session of the reference host program on samples/village.geojson, driven by
samples/village.session, against results worked out here, independently of the add-on:

  check_village.py SAMPLE.geojson OUTPUT-FOLDER

The session moves parcels 2 and 5 and the well by (12.5, -4) in place, makes three copies of
parcel 4, each turned 22°30' further about (360, 115), carrying its properties, and clicks
near parcel 2's moved corner.
"""
import json
import math
import re
import sys

from geojson_files import positions
from session_checks import check, failures, turned

MOVED = {"Участок 2", "Участок 5", "Колодец"}
SHIFT = (12.5, -4.0)
ROTATED = "Участок 4"
CENTRE = (360.0, 115.0)
STEP = math.radians(22.5)
COPIES = 3
TOLERANCE = 1e-9  # map units; the coordinates are about 100 to 400

def main(sample_path, folder):
    sample = json.load(open(sample_path, encoding="utf-8"))["features"]
    result = json.load(open(f"{folder}/result.geojson", encoding="utf-8"))["features"]
    transcript = open(f"{folder}/transcript.txt", encoding="utf-8").read()

    check(len(result) == len(sample) + COPIES, f"{len(result)} objects, not {len(sample) + COPIES}")
    for index, (source, got) in enumerate(zip(sample, result)):
        label = source["properties"]["label"]
        check(got["id"] == str(index + 1), f"{label}: id {got['id']}")
        check(got.get("layer") == source["layer"], f"{label}: layer {got.get('layer')}")
        check(list(got["properties"].items()) == list(source["properties"].items()), f"{label}: properties changed")
        check(got.get("pointKinds") == source.get("pointKinds"), f"{label}: point kinds {got.get('pointKinds')}")
        check(got["geometry"]["type"] == source["geometry"]["type"], f"{label}: geometry type")
        expected = positions(source["geometry"])
        if label in MOVED:
            expected = [[p[0] + SHIFT[0], p[1] + SHIFT[1]] + p[2:] for p in expected]
        check(positions(got["geometry"]) == expected, f"{label}: positions {positions(got['geometry'])}")

    source = next(f for f in sample if f["properties"]["label"] == ROTATED)
    for k, copy in enumerate(result[len(sample):], start=1):
        check(copy.get("layer") == "copies", f"copy {k}: layer {copy.get('layer')}")
        check(list(copy["properties"].items()) == list(source["properties"].items()), f"copy {k}: properties")
        expected = [turned(p, CENTRE, k * STEP) for p in positions(source["geometry"])]
        got = positions(copy["geometry"])
        check(len(got) == len(expected) and all(
            math.hypot(g[0] - e[0], g[1] - e[1]) < TOLERANCE for g, e in zip(got, expected)),
            f"copy {k}: positions {got}, expected {expected}")

    for counts in ("создано 0, изменено 3 объектов", "создано 3, изменено 0 объектов"):
        check(f"| {counts}" in transcript, f"the transcript shows no closing message with '{counts}'")

    # The vertex nearest to the click, among the objects in the ±10 square, worked out from
    # the result: the click's map point is the one the view gave for the device point.
    click = re.search(r"which the view maps to \(([-\d.e+]+), ([-\d.e+]+)\)", transcript)
    check(click is not None, "the transcript shows no click")
    if click:
        cx, cy = float(click.group(1)), float(click.group(2))
        best = None
        for feature in result:
            points = positions(feature["geometry"])
            xs, ys = [p[0] for p in points], [p[1] for p in points]
            if not points or max(xs) < cx - 10 or min(xs) > cx + 10 or max(ys) < cy - 10 or min(ys) > cy + 10:
                continue
            if feature.get("pointKinds") not in (None, 1, 2):
                continue
            for p in points:
                d = math.hypot(p[0] - cx, p[1] - cy)
                if d < 100 and (best is None or d < best[0]):
                    best = (d, feature["id"], p)
        check(best is not None and best[1] == "2", f"nearest vertex {best}")
        if best:
            check(f"shape 1 of 1 of object {best[1]} " in transcript, "the transcript marks another contour")
            vertex = f"({best[2][0]:g}, {best[2][1]:g})"
            check(f"its vertex nearest to the click: {vertex}" in transcript, f"the transcript's vertex is not {vertex}")

    check("References left\n  none" in transcript, "references were left")
    check(transcript.rstrip().endswith("The session ended well."), "the session did not end well")

    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failures" if failures else "the session's result map is as computed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
