"""What a screen reader gets from a running app: its shown controls read through the accessibility bus."""
import time

import pyatspi
from gi.repository import GLib

# Roles a person acts on or types into.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_LINK, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU,
}
TEXT_ROLES = {pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT, pyatspi.ROLE_PARAGRAPH}


def settle(seconds=0.0):
    """Lets the bus deliver what the app sent, so the tree read next is the current one."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.05)


def find_app(name, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        settle()
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and (app.name or "").lower() == name.lower():
                return app
        time.sleep(0.2)
    return None


class Node:
    """A snapshot of one accessible object, read once."""

    def __init__(self, accessible, path):
        self.accessible = accessible
        self.path = path
        self.role = accessible.getRole()
        self.role_name = accessible.getRoleName()
        self.name = accessible.name or ""
        self.description = accessible.description or ""
        states = accessible.getState()
        self.showing = states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)
        self.focusable = states.contains(pyatspi.STATE_FOCUSABLE)
        self.actions = []
        try:
            action = accessible.queryAction()
            self.actions = [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            pass
        self.text = ""
        if self.role in TEXT_ROLES:
            try:
                text = accessible.queryText()
                self.text = text.getText(0, text.characterCount)
            except NotImplementedError:
                pass
        self.value = None
        try:
            self.value = accessible.queryValue().currentValue
        except NotImplementedError:
            pass

    def is_control(self):
        return self.role in CONTROL_ROLES

    def words(self):
        return " ".join(part for part in (self.name, self.description, self.text) if part)

    def describe(self):
        return f"{self.role_name} '{self.name}' ({self.path})"


class FocusTracker:
    """The objects that took the keyboard focus, as a screen reader hears of them. Pop-ups (menus) are not
    among an application's windows on the bus: this is how they are found."""

    def __init__(self):
        self.focused = []
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")

    def forget(self):
        """Only focus changes from now on count."""
        settle()
        self.focused.clear()

    def _on_focus(self, event):
        if event.detail1:
            self.focused.append(event.source)

    def wait_for(self, predicate, timeout=10.0):
        """The newest focused object that satisfies `predicate(node)`, or None."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            settle()
            for accessible in reversed(self.focused):
                try:
                    node = Node(accessible, "focus")
                except Exception:
                    continue
                if predicate(node):
                    return node
            time.sleep(0.1)
        return None


def shown_nodes(app):
    """Every object on screen under the app's windows that are showing, depth first."""
    return shown_under(app)


def shown_under(root):
    """Every showing object below `root`, depth first."""
    settle()
    found = []

    def walk(accessible, path, depth):
        if accessible is None or depth > 60:
            return
        try:
            node = Node(accessible, path)
        except Exception:  # the object went away while it was read
            return
        if depth > 0 and not node.showing:
            return
        if depth > 0:
            found.append(node)
        for index in range(accessible.childCount):
            walk(accessible.getChildAtIndex(index), f"{path}/{index}", depth + 1)

    walk(root, "", 0)
    return found


def wait_for(app, predicate, timeout=20.0):
    """The shown nodes once `predicate(nodes)` holds, or None."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        nodes = shown_nodes(app)
        if predicate(nodes):
            return nodes
        time.sleep(0.2)
    return None


def activate(node):
    """Acts on a control the way a screen reader does: its first action."""
    action = node.accessible.queryAction()
    if action.nActions == 0:
        raise AssertionError(f"{node.describe()} cannot be activated")
    action.doAction(0)
    settle(0.3)


def type_into(node, text):
    node.accessible.queryEditableText().setTextContents(text)
    settle(0.2)
