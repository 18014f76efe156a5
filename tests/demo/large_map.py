#!/usr/bin/env python3
"""A synthetic map of many points, and the check of a session that moved all of it in place:

  large_map.py make POINTS MAP.geojson
  large_map.py check POINTS RESULT-FOLDER

The map has features of 1000 points each, one LineString each, every fourth with heights.
Every coordinate is a multiple of 1/8, so that the move by (0.5, -0.25) is exact and every
position of result.geojson can be compared with the one computed here. The result is read a
feature at a time (the program writes one feature per line), never as one document.
"""
import sys

from geojson_files import result_features

PER_FEATURE = 1000
SHIFT = (0.5, -0.25)


def position(feature, point):
    x = feature * 0.5 + point * 0.125
    y = point * 0.25 - feature * 0.125
    return [x, y, float(point)] if feature % 4 == 0 else [x, y]


def make(points, path):
    if points % PER_FEATURE:
        sys.exit(f"the number of points must be a multiple of {PER_FEATURE}")
    with open(path, "w", encoding="utf-8") as out:
        out.write('{"type":"FeatureCollection","features":[\n')
        for f in range(points // PER_FEATURE):
            coordinates = ",".join("[" + ",".join(map(repr, position(f, p))) + "]" for p in range(PER_FEATURE))
            out.write("," if f else "")
            out.write(f'{{"type":"Feature","properties":{{"n":{f}}},'
                      f'"geometry":{{"type":"LineString","coordinates":[{coordinates}]}}}}\n')
        out.write("]}\n")


def check(points, folder):
    failures = []
    features = points // PER_FEATURE
    count = 0
    for feature in result_features(folder):
        f = count
        count += 1
        if feature["id"] != str(f + 1) or feature["properties"] != {"n": f}:
            failures.append(f"feature {f + 1}: id {feature['id']}, properties {feature['properties']}")
        got = feature["geometry"]["coordinates"]
        expected = [[p[0] + SHIFT[0], p[1] + SHIFT[1]] + p[2:] for p in (position(f, q) for q in range(PER_FEATURE))]
        if got != expected:
            wrong = next(i for i, (g, e) in enumerate(zip(got + [None] * len(expected), expected)) if g != e)
            failures.append(f"feature {f + 1}, point {wrong + 1}: {got[wrong] if wrong < len(got) else None}, "
                            f"expected {expected[wrong]}")
        if len(failures) > 10:
            break
    if count != features:
        failures.append(f"{count} features, not {features}")
    transcript = open(f"{folder}/transcript.txt", encoding="utf-8").read()
    if f"| создано 0, изменено {features} объектов" not in transcript:
        failures.append("the transcript shows no closing message with every object changed")
    if "References left\n  none" not in transcript:
        failures.append("references were left")
    if not transcript.rstrip().endswith("The session ended well."):
        failures.append("the session did not end well")
    for line in transcript.splitlines():
        if "read in" in line or "wall time" in line or "written in" in line or "peak working set" in line:
            print(line.strip())
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    command, points, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    sys.exit(make(points, path) if command == "make" else check(points, path))
