"""The control panel and the view window as a screen reader sees them:
through the accessibility bus (AT-SPI), not through Qt.  Every control is
found by its role and name, the captions label their fields, the angles are
spin buttons with their value, range and step, and a click on an arrow is
told to the reader as a change of the value.  Run on a session bus with the
program started with Qt's accessibility bridge on."""
import argparse
import sys
import time

import pyatspi
from gi.repository import GLib


class Failure(Exception):
    pass


def tree(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from tree(child)


def find_app(timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "palvoran":
                names = {n.name for n in tree(app)}
                if "Start" in names and "Picture" in names:
                    return app
        time.sleep(0.2)
    raise Failure("no application 'palvoran' with its windows on the accessibility bus within %d s" % timeout)


def by_name(app, name, role):
    found = [n for n in tree(app) if n.name == name and n.getRoleName() == role]
    if len(found) != 1:
        seen = sorted({(n.name, n.getRoleName()) for n in tree(app) if n.name})
        raise Failure("%d controls named %r with the role %r (seen: %s)" % (len(found), name, role, seen))
    return found[0]


EXPECTED = [
    ("Palvoran - Control Panel", "frame"),
    ("Orthographical Axonometry of Parametric Plane", "frame"),
    ("Start", "push button"),
    ("Exit", "push button"),
    ("x = (left)", "text"),
    ("x = (right)", "text"),
    ("y = (lower)", "text"),
    ("y = (upper)", "text"),
    ("Horizont. angle", "spin button"),
    ("Vertical angle", "spin button"),
    ("Horizont. angle up", "push button"),
    ("Horizont. angle down", "push button"),
    ("Vertical angle up", "push button"),
    ("Vertical angle down", "push button"),
    ("Picture", "filler"),
]

LABELS = [("x =", "x = (left)"), ("y =", "y = (lower)"),
          ("Horizont. angle", "Horizont. angle"), ("Vertical angle", "Vertical angle")]


def check_names(app):
    for name, role in EXPECTED:
        node = by_name(app, name, role)
        if role not in ("push button", "frame") and not node.description:
            raise Failure("%r has no description" % name)
    print("every control named, with its role: %d controls" % len(EXPECTED))
    for label, field in LABELS:
        node = by_name(app, label, "label")
        targets = []
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
                targets += [relation.getTarget(i).name for i in range(relation.getNTargets())]
        if field not in targets:
            raise Failure("the caption %r labels %s, not %r" % (label, targets, field))
    print("the captions label their fields")


def check_value(app):
    spin = by_name(app, "Horizont. angle", "spin button")
    value = spin.queryValue()
    got = (value.currentValue, value.minimumValue, value.maximumValue, value.minimumIncrement)
    if got != (20, 1, 89, 5):
        raise Failure("the horizontal angle reads value, minimum, maximum, step %s, not (20, 1, 89, 5)" % (got,))
    up = by_name(app, "Horizont. angle up", "push button")
    told = []

    def listener(event):
        if event.source is not None and event.source.name == "Horizont. angle":
            told.append(event.type)

    events = ("object:property-change:accessible-value", "object:value-changed")
    pyatspi.Registry.registerEventListener(listener, *events)
    loop = GLib.MainLoop()

    def click():
        action = up.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press") if "Press" in names else 0)
        return False

    GLib.timeout_add(300, click)
    GLib.timeout_add(3000, loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(listener, *events)
    after = spin.queryValue().currentValue
    if after != 25:
        raise Failure("the horizontal angle reads %s after a click on its up arrow, not 25" % after)
    if not told:
        raise Failure("the click on the up arrow changed the angle to 25 but told no change of value")
    print("a click on the up arrow: the value 25, told as %s" % sorted(set(str(t) for t in told)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=int, default=30)
    args = parser.parse_args()
    try:
        app = find_app(args.timeout)
        check_names(app)
        check_value(app)
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
