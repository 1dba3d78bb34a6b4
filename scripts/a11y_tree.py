#!/usr/bin/python3
"""Prints the controls of both measurement tabs as the accessibility tree (AT-SPI) shows them to
screen readers and desktop automation tools, and checks that every expected control is found by
its name. Run by scripts/a11y-tree.sh inside a session bus with the program running.

A control's name is its accessible name; a combo box, which Qt names after its current text, is
found by the label that labels it. Exit status 1 when a control is missing."""

import sys
import time

import pyatspi

ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_TOGGLE_BUTTON,
}

COMMON = [
    "Measure", "Abort", "Save Settings", "Delete profile", "Settings profile", "Refresh",
    "System Address", "Current Range", "Illuminance Range", "Sampling Rate",
] + ["Pixel %d" % n for n in range(1, 13)] + [
    "Pixel Area (cm\u00b2)", "Yes", "No", "On", "Off", "Save Directory", "Device Label",
    "Reset View", "Show Primary Axis", "Show Secondary Axis",
]
EXPECTED = {
    "Characterisation": COMMON + [
        "Start Voltage (V)", "End Voltage (V)", "Voltage Increment (V)", "Voltage Settle Time (s)",
        "Save Data", "Primary Axis Units", "Secondary Axis Units",
    ],
    "Lifetime": COMMON + [
        "Duration (Hours)", "Interval (mins)", "Hold Voltage (V)", "Primary Axis Units",
        "Secondary Axis Units",
    ],
}
# Radio buttons share "On"/"Off"; their row is their description.
ROWS = {
    "Characterisation": ["Measure Luminance", "Hysteresis I-V", "Save After Measurement", "Inverted Device"],
    "Lifetime": ["Save During Measurement", "Inverted Device"],
}


def find_app(deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and (app.name or "").lower() == "quarvel":
                return app
        time.sleep(0.2)
    return None


def labelled_by(node):
    try:
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                return relation.getTarget(0).name
    except Exception:
        pass
    return ""


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def controls(app):
    """(role, name, label, description, enabled) of every showing control."""
    out = []
    for node, _ in walk(app):
        if node.getRole() in ROLES and showing(node):
            enabled = node.getState().contains(pyatspi.STATE_ENABLED)
            description = " ".join((node.description or "").split())
            out.append((node.getRoleName(), node.name or "", labelled_by(node), description, enabled))
    return out


def page_tab(app, title):
    for node, _ in walk(app):
        if node.getRole() == pyatspi.ROLE_PAGE_TAB and (node.name or "").replace("&", "") == title:
            return node
    return None


# A control only one tab has: it shows once that tab is current.
MARKER = {"Characterisation": "Save Data", "Lifetime": "Duration (Hours)"}


def select_tab(app, title, deadline):
    """Makes the tab current through its accessible action, as an automation tool would."""
    tab = page_tab(app, title)
    if tab is None:
        return False
    action = tab.queryAction()
    if action.nActions > 0:
        action.doAction(0)
    while time.time() < deadline:
        for node, _ in walk(app):
            if (node.name or "") == MARKER[title] and showing(node):
                return True
        time.sleep(0.2)
    return False


def main():
    deadline = time.time() + 60
    app = find_app(deadline)
    if app is None:
        print("The program did not appear on the accessibility bus.", file=sys.stderr)
        return 1
    # The window is built before its tabs are filled; wait for the first tab's controls.
    while time.time() < deadline and page_tab(app, "Characterisation") is None:
        time.sleep(0.2)

    missing = []
    for title in ("Characterisation", "Lifetime"):
        if not select_tab(app, title, time.time() + 10):
            missing.append("tab " + title)
            continue
        found = controls(app)
        print("== %s ==" % title)
        names = set()
        descriptions = set()
        for role, name, label, description, enabled in found:
            shown = name
            if role == "combo box":
                shown = label or name
                extra = " (current: %s)" % name if label else ""
            else:
                extra = ""
            if description:
                extra += " [%s]" % description
            if not enabled:
                extra += " (disabled)"
            print("  %-13s %s%s" % (role, shown, extra))
            names.add(shown)
            descriptions.add(description)
            if role == "combo box" and description:
                names.add(description)
        for expected in EXPECTED[title]:
            if expected not in names:
                missing.append("%s: %s" % (title, expected))
        for row in ROWS[title]:
            if row not in descriptions:
                missing.append("%s: radio buttons of %s" % (title, row))
    if missing:
        print("Missing from the accessibility tree:", file=sys.stderr)
        for m in missing:
            print("  " + m, file=sys.stderr)
        return 1
    print("Every control of both tabs is named.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
