#!/usr/bin/python3
"""Reads Kestrel's rows from outside, as a screen reader does, over AT-SPI (pyatspi).

Run by scripts/atspi-check.sh, which starts a private D-Bus session, Xvfb and Kestrel on its demo
databases first. Finds Kestrel among the accessible applications, its row list ("Объекты базы
данных" in the Russian interface, "Database objects" in the English one), prints every row with
its boxes (name, states, description) and the line a screen reader would say for each, toggles
one box through its Toggle action and checks that its state changed and that a state-change
event came, moves the focus with the keyboard (xdotool) and checks that a focus event for the
next box came, then toggles the box back. Exit status 0 when all of that held, 1 otherwise.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

LIST_NAMES = ("Объекты базы данных", "Database objects")
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def find(node, predicate, depth=0):
    if node is None or depth > 30:
        return None
    try:
        if predicate(node):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), predicate, depth + 1)
            if found is not None:
                return found
    except Exception:  # an object gone while walking
        return None
    return None


def kestrel_app(timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() == "kestrel":
                return app
        time.sleep(0.5)
    return None


def states(node):
    s = node.getState()
    names = []
    for state, word in ((pyatspi.STATE_CHECKED, "checked"),
                        (pyatspi.STATE_INDETERMINATE, "partly"),
                        (pyatspi.STATE_FOCUSED, "focused"),
                        (pyatspi.STATE_SELECTED, "selected")):
        if s.contains(state):
            names.append(word)
    return names


def spoken(box):
    """What a screen reader says on a box: its name, role, state, then its description."""
    s = box.getState()
    state = ("partly checked" if s.contains(pyatspi.STATE_INDETERMINATE)
             else "checked" if s.contains(pyatspi.STATE_CHECKED) else "not checked")
    words = [box.name, box.getRoleName(), state]
    if box.description:
        words.append(box.description)
    return ", ".join(words)


def run_loop_for(seconds):
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()


def main():
    app = kestrel_app()
    check(app is not None, "Kestrel is among the accessible applications")
    if app is None:
        return 1
    rows = None
    deadline = time.time() + 20
    while rows is None and time.time() < deadline:
        rows = find(app, lambda n: n.getRole() == pyatspi.ROLE_LIST and n.name in LIST_NAMES)
        if rows is None:
            time.sleep(0.5)
    check(rows is not None, "the row list is found by its role and name")
    if rows is None:
        return 1
    # The rows come once the program has connected to its demo databases.
    deadline = time.time() + 20
    while rows.childCount == 0 and time.time() < deadline:
        time.sleep(0.5)
    check(rows.childCount > 0, "the list holds rows (%d)" % rows.childCount)
    print()
    for i in range(rows.childCount):
        row = rows.getChildAtIndex(i)
        print("row %d: %s (%s), %s%s" % (i, row.name, row.description, row.getRoleName(),
                                         ", selected" if "selected" in states(row) else ""))
        for b in range(row.childCount):
            print("    " + spoken(row.getChildAtIndex(b)))
    print()

    # The first row where a box is ticked through a role, PUBLIC or the grant option, if any.
    for i in range(rows.childCount):
        candidate = rows.getChildAtIndex(i)
        if any(candidate.getChildAtIndex(b).description for b in range(candidate.childCount)):
            print("what a screen reader says on %s, box by box:" % candidate.name)
            for b in range(candidate.childCount):
                print("    " + spoken(candidate.getChildAtIndex(b)))
            print()
            break
    row = rows.getChildAtIndex(0)
    check(row.getRole() == pyatspi.ROLE_LIST_ITEM, "a row is a list item")
    check(row.childCount > 0 and all(row.getChildAtIndex(b).getRole() == pyatspi.ROLE_CHECK_BOX
                                     for b in range(row.childCount)),
          "a row's boxes are check boxes")
    box = row.getChildAtIndex(0)
    action = box.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Toggle" in names, "a box offers Toggle (%s)" % ", ".join(names))

    events = []

    def listener(event):
        events.append((event.type, event.source.name if event.source else "", event.detail1))

    pyatspi.Registry.registerEventListener(listener, "object:state-changed:checked",
                                           "object:state-changed:focused", "focus:")
    before = box.getState().contains(pyatspi.STATE_CHECKED)
    action.doAction(names.index("Toggle"))
    run_loop_for(1.5)
    after = box.getState().contains(pyatspi.STATE_CHECKED)
    check(after != before, "Toggle changed %s of %s: %s -> %s" % (box.name, row.name,
                                                                  before, after))
    check(any(t == "object:state-changed:checked" and n == box.name for t, n, _ in events),
          "a state-changed:checked event came for it")

    # SetFocus gives the box the keyboard focus; Right moves it on.
    action.doAction(names.index("SetFocus"))
    run_loop_for(1.0)
    check(box.getState().contains(pyatspi.STATE_FOCUSED), "SetFocus: the box is focused")
    events.clear()
    subprocess.run(["xdotool", "key", "Right"], check=False)
    run_loop_for(1.5)
    following = row.getChildAtIndex(1)
    check(any(t in ("object:state-changed:focused", "focus:") and n == following.name
              for t, n, _ in events),
          "Right: a focus event came for %s" % following.name)
    check(following.getState().contains(pyatspi.STATE_FOCUSED), "and it is focused")
    print("events: %s" % events)

    action.doAction(names.index("Toggle"))  # back as it was
    run_loop_for(1.0)
    check(box.getState().contains(pyatspi.STATE_CHECKED) == before, "toggled back")
    pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:checked",
                                             "object:state-changed:focused", "focus:")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
