#!/usr/bin/python3
"""Prints, as JSON, the accessibility tree that an application exposes on the AT-SPI bus.

Usage: atspiTree.py PID. Each node is {"role", "name", "depth", "states", "xmlRoles"} in document
order, "xmlRoles" being the page's own role for it (a landmark's "main" or "navigation"); the
application is found by its process id. Exits 2 when no application has that id (yet).
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_NODES = 5000
STATES = {Atspi.StateType.FOCUSED: "focused", Atspi.StateType.EXPANDED: "expanded", Atspi.StateType.EDITABLE: "editable"}


def walk(node, depth, out):
    if node is None or len(out) >= MAX_NODES:
        return
    try:
        states = node.get_state_set()
        out.append({
            "role": node.get_role_name(),
            "name": node.get_name() or "",
            "depth": depth,
            "states": [word for state, word in STATES.items() if states.contains(state)],
            "xmlRoles": (node.get_attributes() or {}).get("xml-roles", ""),
        })
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), depth + 1, out)
    except gi.repository.GLib.Error:
        # A node that went away while it was read: the rest of the tree still counts.
        return


def main():
    pid = int(sys.argv[1])
    Atspi.init()
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            out = []
            walk(app, 0, out)
            json.dump(out, sys.stdout)
            return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
