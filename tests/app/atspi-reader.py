#!/usr/bin/python3
# What a screen reader reads of the app, through the accessibility bus (AT-SPI) as Orca
# reads it. Run with Debian's python3, which has pyatspi (python3-pyatspi).
#
#   atspi-reader.py tree     prints the app's tree once, as one JSON object: each node's
#                            role, name, description, states and children
#   atspi-reader.py listen   prints "ready", then one JSON object a line for each event
#                            the app sends that a screen reader speaks from, until stopped
#   atspi-reader.py press ROLE NAME [WITHIN_ROLE WITHIN_NAME]
#                            does the first action (a button's press) of the first object
#                            on screen with that role and name (under the first object on
#                            screen with the other role and name, when given), as a
#                            reader's user does;
#                            prints "pressed", or "none" when no such object offers one
#
# The app is the one named "Voxtide" on the bus; with none, tree prints null.
import json
import signal
import sys

import pyatspi

APP_NAME = "Voxtide"

# The states a test reads; the rest are left out to keep the lines short.
STATES = {
    pyatspi.STATE_ACTIVE: "active",
    pyatspi.STATE_ENABLED: "enabled",
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_CHECKABLE: "checkable",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_SHOWING: "showing",
    pyatspi.STATE_VISIBLE: "visible",
    pyatspi.STATE_MODAL: "modal",
    pyatspi.STATE_EXPANDABLE: "expandable",
    pyatspi.STATE_EXPANDED: "expanded",
}


def states_of(accessible):
    state = accessible.getState()
    return [name for value, name in STATES.items() if state.contains(value)]


def node(accessible, depth=0):
    try:
        children = []
        if depth < 40:
            for index in range(accessible.childCount):
                child = accessible.getChildAtIndex(index)
                if child is not None:
                    children.append(node(child, depth + 1))
        return {
            "role": accessible.getRoleName(),
            "name": accessible.name or "",
            "description": accessible.description or "",
            "states": states_of(accessible),
            "children": children,
        }
    except Exception as error:  # an object that went away while it was read
        return {"role": "gone", "name": str(error), "description": "", "states": [], "children": []}


def the_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == APP_NAME:
            return app
    return None


def print_tree():
    app = the_app()
    print(json.dumps(node(app) if app is not None else None, ensure_ascii=False))


def find_showing(accessible, role, name, depth=0):
    try:
        state = accessible.getState()
        if not state.contains(pyatspi.STATE_SHOWING) and depth > 1:
            return None
        if accessible.getRoleName() == role and (accessible.name or "") == name:
            return accessible
        for index in range(accessible.childCount if depth < 40 else 0):
            child = accessible.getChildAtIndex(index)
            found = find_showing(child, role, name, depth + 1) if child is not None else None
            if found is not None:
                return found
    except Exception:  # an object that went away while it was read
        pass
    return None


def press(role, name, within_role=None, within_name=None):
    scope = the_app()
    if scope is not None and within_role is not None:
        scope = find_showing(scope, within_role, within_name)
    target = find_showing(scope, role, name) if scope is not None else None
    try:
        action = target.queryAction() if target is not None else None
    except NotImplementedError:
        action = None
    if action is None or action.nActions < 1:
        print("none")
        return
    action.doAction(0)
    print("pressed")


EVENTS = [
    "object:children-changed",
    "object:text-changed",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:state-changed:focused",
    "object:state-changed:showing",
    "object:announcement",
    "window:activate",
    "window:create",
]


def on_event(event):
    try:
        if event.host_application is None or event.host_application.name != APP_NAME:
            return
        source = event.source
        line = {
            "type": event.type,
            "role": source.getRoleName() if source is not None else "",
            "name": (source.name or "") if source is not None else "",
            "detail1": event.detail1,
            "text": event.any_data if isinstance(event.any_data, str) else "",
        }
        if isinstance(event.any_data, pyatspi.Accessible):
            line["child"] = event.any_data.name or ""
            line["childRole"] = event.any_data.getRoleName()
        print(json.dumps(line, ensure_ascii=False), flush=True)
    except Exception:  # an object that went away before it was read
        pass


def listen():
    for name in EVENTS:
        pyatspi.Registry.registerEventListener(on_event, name)
    signal.signal(signal.SIGTERM, lambda *_: pyatspi.Registry.stop())
    print("ready", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    if mode == "tree":
        print_tree()
    elif mode == "listen":
        listen()
    elif mode == "press" and len(sys.argv) in (4, 6):
        press(*sys.argv[2:])
    else:
        print(__doc__ or "usage: atspi-reader.py tree|listen|press ROLE NAME [WITHIN_ROLE WITHIN_NAME]", file=sys.stderr)
        sys.exit(2)
