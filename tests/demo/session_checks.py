"""What the checks of the reference host program's sessions share: the failures they find, and
a turn worked out independently of the add-on."""
import math

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def turned(position, centre, angle):
    """The position turned about centre by angle (radians); any further coordinate kept."""
    x, y = position[0] - centre[0], position[1] - centre[1]
    return [centre[0] + x * math.cos(angle) - y * math.sin(angle),
            centre[1] + x * math.sin(angle) + y * math.cos(angle)] + position[2:]
