#!/usr/bin/env python3
"""Checks a session of the reference host program driven by samples/world.session on a map of
the world's countries (any resolution), against results worked out here, independently of the
add-on and of the program's own judgement:

  check_world.py MAP.geojson OUTPUT-FOLDER

The session copies Italy (A3 "ITA") twice, each copy moved by (12, -8) from the one before, in
the layer "copies" with its properties; then turns every object, the copies too, by 10° about
(0, 0) in place; then clicks near the toe of Italy, which marks Italy's mainland. The result is
read a feature (a line) at a time.
"""
import json
import math
import sys

from geojson_files import positions, result_features

SHIFT = (12.0, -8.0)
COPIES = 2
ANGLE = math.radians(10.0)
TOLERANCE = 1e-9  # relative to the larger of 1 and the coordinate's size


def turned(p):
    c, s = math.cos(ANGLE), math.sin(ANGLE)
    return [p[0] * c - p[1] * s, p[0] * s + p[1] * c] + p[2:]


def moved(p, times):
    for _ in range(times):
        p = [p[0] + SHIFT[0], p[1] + SHIFT[1]] + p[2:]
    return p


def near(got, wanted):
    if len(got) != len(wanted):
        return False
    return all(abs(g - w) <= TOLERANCE * max(1.0, abs(w)) for g, w in zip(got[:2], wanted[:2])) and got[2:] == wanted[2:]


def first_difference(got, wanted):
    if len(got) != len(wanted):
        return f"{len(got)} positions, not {len(wanted)}"
    for i, (g, w) in enumerate(zip(got, wanted)):
        if not near(g, w):
            return f"position {i + 1}: {g}, expected {w}"
    return None


def main(map_path, folder):
    failures = []
    sources = json.load(open(map_path, encoding="utf-8"))["features"]
    italy = [i for i, f in enumerate(sources) if (f.get("properties") or {}).get("A3") == "ITA"]
    if len(italy) != 1:
        sys.exit(f"the map has {len(italy)} features of Italy, not 1")
    expected = [(str(i + 1), f.get("properties") or {}, [turned(p) for p in positions(f["geometry"])], None)
                for i, f in enumerate(sources)]
    italy_positions = positions(sources[italy[0]]["geometry"])
    for k in range(1, COPIES + 1):
        expected.append((str(len(sources) + k), sources[italy[0]].get("properties") or {},
                         [turned(moved(p, k)) for p in italy_positions], "copies"))

    count = 0
    for feature in result_features(folder):
        if count >= len(expected):
            count += 1
            continue
        ident, properties, wanted, layer = expected[count]
        count += 1
        name = f"feature {count} ({properties.get('A3')})"
        if feature["id"] != ident:
            failures.append(f"{name}: id {feature['id']}, not {ident}")
        if feature["properties"] != properties:
            failures.append(f"{name}: properties {feature['properties']}")
        if layer and feature.get("layer") != layer:
            failures.append(f"{name}: layer {feature.get('layer')}, not {layer}")
        difference = first_difference(positions(feature["geometry"]), wanted)
        if difference:
            failures.append(f"{name}: {difference}")
        if len(failures) > 10:
            break
    if count != len(expected):
        failures.append(f"{count} features, not {len(expected)}")

    transcript = open(f"{folder}/transcript.txt", encoding="utf-8").read()
    for text in (f"| создано {COPIES}, изменено 0 объектов",
                 f"| создано 0, изменено {len(sources) + COPIES} объектов",
                 'A3 "ITA"), ',
                 "References left\n  none"):
        if text not in transcript:
            failures.append(f"the transcript has no \"{text.strip()}\"")
    marked = [line for line in transcript.splitlines() if line.startswith("  marked ")]
    if len(marked) != 1 or f'object {italy[0] + 1} ' not in marked[0]:
        failures.append(f"the click did not mark Italy (object {italy[0] + 1}) alone: {marked}")
    if not transcript.rstrip().endswith("The session ended well."):
        failures.append("the session did not end well")
    total = sum(len(e[2]) for e in expected)
    print(f"{count} features, {total} positions checked against the map turned and moved here")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
