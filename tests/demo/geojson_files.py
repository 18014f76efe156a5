"""What the checks of the reference host program's sessions read from GeoJSON files."""
import json


def positions(geometry):
    """Every position of a geometry, in order; none for a null geometry."""
    if geometry is None:
        return []
    if geometry["type"] == "GeometryCollection":
        return [p for member in geometry["geometries"] for p in positions(member)]

    def walk(c):
        if c and isinstance(c[0], (int, float)):
            yield c
        else:
            for inner in c:
                yield from walk(inner)
    return list(walk(geometry["coordinates"]))


def result_features(folder):
    """The features of the session's result.geojson, read a line at a time (the program writes
    one feature a line), never as one document."""
    with open(f"{folder}/result.geojson", encoding="utf-8") as result:
        for line in result:
            line = line.rstrip("\n").rstrip(",")
            if line.startswith('{"type":"Feature"'):
                yield json.loads(line)
