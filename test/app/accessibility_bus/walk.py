#!/usr/bin/python3
"""Walks the real app through the accessibility bus in each interface language, as a screen reader user would:
home, the category menu, the library mode and its form, both chats, the About dialog and its licences, the
Settings and update dialogs and the language menu. On every screen each shown control must have a name (and description) in the interface language
of the moment and be something a person can act on; each message's words must be readable.

Usage: walk.py TOLVIK_EXE STANDIN_EXE TRANSLATIONS_DIR PUBLISHER_IDENTITY_FILE
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.request

import atspi_tree as bus

LANGUAGES = ["ar", "en", "tr", "tw"]
QUESTION = {"ar": "ما هي عاصمة غانا", "en": "What is the capital of Ghana", "tr": "Gana'nın başkenti neresidir",
            "tw": "Ghana ahenkuro ne he"}
LIBRARY_PATHS = {"ar": "rensko_ar.json", "en": "rensko.json", "tr": "rensko_tr.json", "tw": "rensko_gn.json"}
FIELD_ROLES = {bus.pyatspi.ROLE_ENTRY, bus.pyatspi.ROLE_TEXT, bus.pyatspi.ROLE_COMBO_BOX}


class Walk:
    def __init__(self, tolvik, standin, translations, identity_file):
        self.tolvik, self.standin_exe = tolvik, standin
        self.texts = {}
        for code in LANGUAGES:
            with open(os.path.join(translations, f"messages_{code}.json"), encoding="utf-8") as f:
                self.texts[code] = json.load(f)
        with open(identity_file, encoding="utf-8") as f:
            self.identity = f.read().strip()
        self.failures = []
        self.offers_update = True
        self.home = tempfile.TemporaryDirectory(prefix="tolvik-a11y-")
        self.processes = []

    # Set-up ----------------------------------------------------------------------------------------------
    def start(self):
        if not os.environ.get("AT_SPI_BUS_ADDRESS"):
            self.processes.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            time.sleep(1.0)
        standin = subprocess.Popen([self.standin_exe, "--port", "0"], stdout=subprocess.PIPE, text=True)
        self.processes.append(standin)
        line = standin.stdout.readline()
        base = self.base = re.search(r"http://\S+", line).group(0)
        root = self.home.name
        for folder in ("config/tolvik", "data", "home/Downloads", "cache"):
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        config = os.path.join(root, "config/tolvik/tolvik.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(f"[servers]\ncontentBaseUrl={base}\nopenAiBaseUrl={base}\nchatbaseBaseUrl={base}\n"
                    f"speechGenBaseUrl={base}\ntranslateBaseUrl={base}\n"
                    + (f"updateBaseUrl={base}\n" if self.offers_update else "") +
                    "[secrets]\nlibraryCipherKey=tolvik-demo-library-cipher-key32\nlibraryCipherIv=tolvik-demo-iv16\n"
                    "chatbaseApiKey=0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0\nchatbaseChatbotId=tolvik-standin-doc1\n"
                    f"updatePublisherIdentity={self.identity}\n"
                    "[maker]\nname=Nordvik Studio\nwebAddress=https://nordvik.example\n")
        self.env = dict(os.environ, HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                        XDG_DATA_HOME=os.path.join(root, "data"), XDG_CACHE_HOME=os.path.join(root, "cache"),
                        TOLVIK_CONFIG=config, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.env.pop("QT_QPA_PLATFORM", None)
        self.log = open(os.path.join(root, "tolvik.log"), "w+", encoding="utf-8")
        self.focus = bus.FocusTracker()
        self.start_app()

    def start_app(self):
        self.app_process = subprocess.Popen([self.tolvik], env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.processes.append(self.app_process)
        self.app = bus.find_app("tolvik", timeout=60)
        if self.app is None:
            raise AssertionError("the app never appeared on the accessibility bus")

    def restart_in(self, code):
        """The language menu never offers Twi: the app starts again with it stored."""
        self.app_process.terminate()
        self.app_process.wait(20)
        box = os.path.join(self.home.name, "data/tolvik/appConfig.json")
        with open(box, encoding="utf-8") as f:
            stored = json.load(f)
        stored["langKey"] = code
        with open(box, "w", encoding="utf-8") as f:
            json.dump(stored, f)
        bus.settle(1.0)
        self.start_app()

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()

    # Reading -----------------------------------------------------------------------------------------------
    def text(self, code, key):
        return self.texts[code][key]

    def foreign_texts(self, code):
        """Texts that only another language has: a name among them was left in an old language."""
        own = set(self.texts[code].values())
        foreign = set()
        for other in LANGUAGES:
            if other != code:
                foreign |= {t for t in self.texts[other].values() if "{" not in t}
        return foreign - own

    def check_screen(self, code, screen, nodes):
        foreign = self.foreign_texts(code)
        for dialog in (n for n in nodes if n.role == bus.pyatspi.ROLE_DIALOG):
            if not dialog.name.strip():
                self.fail(code, screen, f"{dialog.describe()} has no name")
            elif dialog.name in foreign:
                self.fail(code, screen, f"{dialog.describe()} has a name of another language")
        controls = [n for n in nodes if n.is_control()]
        if not controls:
            self.fail(code, screen, "no control is on the accessibility bus")
        for node in controls:
            if not node.name.strip():
                self.fail(code, screen, f"{node.describe()} has no name")
            for label, value in (("name", node.name), ("description", node.description)):
                if value in foreign:
                    self.fail(code, screen, f"{node.describe()} has a {label} of another language: '{value}'")
            if not node.actions and node.role not in bus.TEXT_ROLES and node.role != bus.pyatspi.ROLE_MENU:
                self.fail(code, screen, f"{node.describe()} cannot be activated")
        return controls

    def fail(self, code, screen, what):
        line = f"[{code}] {screen}: {what}"
        if line not in self.failures:
            self.failures.append(line)
            print("FAIL " + line, flush=True)

    def find(self, nodes, name, roles=None):
        for node in nodes:
            if node.name == name and (roles is None or node.role in roles):
                return node
        return None

    def find_in_dialog(self, nodes, name):
        """A control of an open dialog: the window's own buttons may share a dialog button's word."""
        dialogs = [n.path + "/" for n in nodes if n.role == bus.pyatspi.ROLE_DIALOG]
        return self.find([n for n in nodes if any(n.path.startswith(d) for d in dialogs)], name)

    def wait_for_control(self, name, roles=None, timeout=30.0):
        nodes = bus.wait_for(self.app, lambda ns: self.find(ns, name, roles) is not None, timeout)
        return (self.find(nodes, name, roles), nodes) if nodes else (None, bus.shown_nodes(self.app))

    def press(self, code, screen, key_or_name, roles=None, timeout=30.0):
        name = self.texts[code].get(key_or_name, key_or_name)
        node, nodes = self.wait_for_control(name, roles or {bus.pyatspi.ROLE_PUSH_BUTTON}, timeout)
        if node is None:
            shown = ", ".join(sorted({f"{n.role_name}:{n.name}" for n in nodes if n.is_control()}))
            raise AssertionError(f"[{code}] {screen}: no control named '{name}' (shown: {shown})")
        bus.activate(node)
        return node

    # The walk --------------------------------------------------------------------------------------------
    def walk_update_offer(self, code):
        """The offer comes once, when the library has loaded; the download dialog follows an Update."""
        node, nodes = self.wait_for_control(self.text(code, "update"), timeout=40)
        if node is None:
            raise AssertionError(f"[{code}] the update offer never showed")
        self.check_screen(code, "update offer", nodes)
        # The archive never arrives, so the download dialog stays up to be read.
        request = urllib.request.Request(f"{self.base}/__control/fault", method="POST",
                                         data=json.dumps({"path": "/frontend/web/files/", "mode": "hang"}).encode())
        urllib.request.urlopen(request, timeout=10).read()
        bus.activate(node)
        nodes = bus.wait_for(self.app, lambda ns: any(n.role == bus.pyatspi.ROLE_PROGRESS_BAR for n in ns)
                             or self.find(ns, self.text(code, "cancel")) is not None, 20)
        nodes = nodes or bus.shown_nodes(self.app)
        self.check_screen(code, "download dialog", nodes)
        if not any(n.role == bus.pyatspi.ROLE_PROGRESS_BAR and n.value is not None for n in nodes):
            self.fail(code, "download dialog", "the download's progress is not exposed as a value")
        # Leave the update: whatever way out the dialog offers.
        for key in ("cancel", "close", "skip"):
            name = self.texts[code].get(key)
            if name and self.find_in_dialog(nodes, name) is not None:
                bus.activate(self.find_in_dialog(nodes, name))
                break
        bus.wait_for(self.app, lambda ns: self.find(ns, self.text(code, "about")) is not None, 20)

    def walk_home(self, code):
        nodes = bus.wait_for(self.app, lambda ns: self.find(ns, self.text(code, "about")) is not None
                             and self.find(ns, self.text(code, "privateAssistant")) is not None, 40)
        if nodes is None:
            raise AssertionError(f"[{code}] the home screen never showed its foot bar and cards")
        self.check_screen(code, "home", nodes)

    def walk_about(self, code):
        self.press(code, "home", "about")
        nodes = bus.wait_for(self.app, lambda ns: self.find(ns, self.text(code, "privacyPolicy")) is not None, 10)
        if nodes is None:
            self.fail(code, "about dialog", "the About dialog's links are not on the bus")
            nodes = bus.shown_nodes(self.app)
        self.check_screen(code, "about dialog", nodes)
        self.walk_licences(code)
        self.leave_dialog(code, "about dialog", nodes)

    def walk_licences(self, code):
        """About's Licences opens the list; each row is read out whole; Close goes back to About."""
        self.press(code, "about dialog", "licences")
        row = "Qt 6 — LGPL-3.0-only"
        nodes = bus.wait_for(self.app, lambda ns: self.find(ns, row) is not None, 10)
        if nodes is None:
            self.fail(code, "licences", f"the row '{row}' is not on the bus")
            nodes = bus.shown_nodes(self.app)
        self.check_screen(code, "licences", nodes)
        lists = [n for n in nodes if n.role == bus.pyatspi.ROLE_LIST and n.name == self.text(code, "licences")]
        if not lists:
            self.fail(code, "licences", "the list is not named")
        close = self.find_in_dialog(nodes, self.text(code, "close"))
        if close is None:
            self.fail(code, "licences", "no Close in the list's dialog")
            return
        bus.activate(close)
        if bus.wait_for(self.app, lambda ns: self.find(ns, row) is None, 10) is None:
            self.fail(code, "licences", "Close left the list open")

    def walk_settings(self, code):
        self.press(code, "home", "settings")
        field = self.text(code, "settingsServer")
        nodes = bus.wait_for(self.app, lambda ns: self.find_in_dialog(ns, field) is not None
                             and self.find_in_dialog(ns, self.text(code, "settingsApiKey")) is not None, 10)
        if nodes is None:
            self.fail(code, "settings dialog", "the Settings fields are not on the bus by their labels")
            nodes = bus.shown_nodes(self.app)
        self.check_screen(code, "settings dialog", nodes)
        self.leave_dialog(code, "settings dialog", nodes)

    def leave_dialog(self, code, screen, nodes):
        for key in ("cancel", "close", "done"):
            node = self.find_in_dialog(nodes, self.texts[code][key]) if key in self.texts[code] else None
            if node is not None:
                bus.activate(node)
                return
        subprocess.run(["xdotool", "key", "Escape"], check=False)
        bus.settle(0.5)

    def open_category_menu(self, code, expected):
        """Presses the category button until the menu of this language's categories takes the focus (right
        after a language change the new library may still be loading). The focused entry, or None."""
        deadline = time.monotonic() + 40
        while time.monotonic() < deadline:
            button, _ = self.wait_for_control(self.text(code, "libraryMenu"), timeout=20)
            if button is None:
                raise AssertionError(f"[{code}] no category button named '{self.text(code, 'libraryMenu')}'")
            self.focus.forget()
            bus.activate(button)
            entry = self.focus.wait_for(lambda n: n.role == bus.pyatspi.ROLE_MENU_ITEM, 5)
            if entry is not None and self.menu_shows(entry, expected):
                return entry
            subprocess.run(["xdotool", "key", "Escape"], check=False)
            time.sleep(1)
        return None

    def walk_category_menu(self, code):
        expected = self.categories(code)
        entry = self.open_category_menu(code, expected)
        if entry is None:
            raise AssertionError(f"[{code}] the category button never opened a menu of {sorted(expected)}")
        menu = entry.accessible.parent
        while menu is not None and menu.getRole() != bus.pyatspi.ROLE_POPUP_MENU:
            menu = menu.parent
        if menu is None:
            self.fail(code, "category menu", "its entries are not inside a pop-up menu")
            menu = entry.accessible.parent
        nodes = bus.shown_under(menu)
        self.check_screen(code, "category menu", nodes)
        entries = [n for n in nodes if n.role == bus.pyatspi.ROLE_MENU_ITEM]
        if len(entries) < 2:
            raise AssertionError(f"[{code}] the category menu shows {len(entries)} entries")
        # The real keyboard moves through the entries and closes the menu.
        self.focus.forget()
        subprocess.run(["xdotool", "key", "Down"], check=False)
        moved = self.focus.wait_for(lambda n: n.role == bus.pyatspi.ROLE_MENU_ITEM and n.name == entries[1].name)
        if moved is None:
            self.fail(code, "category menu", "Down does not move to the next entry")
        self.focus.forget()
        subprocess.run(["xdotool", "key", "Escape"], check=False)
        back = self.focus.wait_for(lambda n: n.name == self.text(code, "libraryMenu"))
        if back is None:
            self.fail(code, "category menu", "Escape does not return to the category button")
        entry = self.open_category_menu(code, expected)
        if entry is None:
            raise AssertionError(f"[{code}] the category menu did not open again")
        bus.activate(entry)
        self.walk_library_chat(code)

    def categories(self, code):
        """The top-level folders of the language's library, as the content server has it."""
        with urllib.request.urlopen(f"{self.base}/web/Data/{LIBRARY_PATHS[code]}", timeout=10) as reply:
            items = json.loads(reply.read().decode("utf-8"))[1:]
        return {item["tags"][0] for item in items if item.get("enable") and item.get("tags")}

    @staticmethod
    def menu_shows(entry, expected):
        try:
            parent = entry.accessible.parent
            children = [parent.getChildAtIndex(i) for i in range(parent.childCount)]
            names = {child.name for child in children if child is not None}
        except Exception:  # the menu closed while it was read
            return False
        return entry.name in expected and names <= expected

    def walk_library_chat(self, code):
        nodes = bus.wait_for(self.app, lambda ns: self.find(ns, self.text(code, "goBack")) is not None, 20)
        if nodes is None:
            raise AssertionError(f"[{code}] choosing a category did not open the chat")
        nodes = bus.wait_for(self.app, lambda ns: self.find(ns, self.text(code, "libraryMenu")) is not None, 10) \
            or nodes
        self.check_screen(code, "library mode", nodes)
        # Down the side menu to a template with fill-in fields: the form opens.
        for _ in range(6):
            nodes = bus.shown_nodes(self.app)
            if any(n.role in FIELD_ROLES and n.name != self.text(code, "messageField") for n in nodes):
                break
            items = [n for n in nodes if n.role in (bus.pyatspi.ROLE_PUSH_BUTTON, bus.pyatspi.ROLE_LIST_ITEM)
                     and n.path.count("/") > 3 and n.name not in self.texts[code].values()]
            if not items:
                break
            bus.activate(items[-1])
            bus.settle(0.8)
        nodes = bus.shown_nodes(self.app)
        form = [n for n in nodes if n.role in FIELD_ROLES and n.name != self.text(code, "messageField")]
        if form:
            self.check_screen(code, "template form", nodes)
            self.press(code, "template form", "cancel")
        self.press(code, "library mode", "goBack")

    def walk_chat(self, code, card_key, screen):
        self.press(code, "home", card_key)
        field, nodes = self.wait_for_control(self.text(code, "messageField"),
                                             {bus.pyatspi.ROLE_ENTRY, bus.pyatspi.ROLE_TEXT}, 20)
        if field is None:
            raise AssertionError(f"[{code}] {screen}: no message field on the bus")
        self.check_screen(code, screen, nodes)
        bus.type_into(field, QUESTION[code])
        self.press(code, screen, "send")
        words = QUESTION[code].split()[-1]
        nodes = bus.wait_for(self.app, lambda ns: any(n.name == self.text(code, "assistantAnswer")
                                                      and words in n.words() for n in ns), 30)
        if nodes is None:
            self.fail(code, screen, "the answer's words cannot be read on the bus")
            nodes = bus.shown_nodes(self.app)
        if not any(n.name == self.text(code, "yourMessage") and words in n.words() for n in nodes):
            self.fail(code, screen, "the question's words cannot be read on the bus")
        self.check_screen(code, screen, nodes)
        self.walk_history(code, screen)
        self.press(code, screen, "goBack")

    def walk_history(self, code, screen):
        self.press(code, screen, "historyOpen")
        search, nodes = self.wait_for_control(self.text(code, "historySearch"),
                                              {bus.pyatspi.ROLE_ENTRY, bus.pyatspi.ROLE_TEXT}, 10)
        if search is None:
            self.fail(code, screen, "the history panel's search field is not on the bus")
        else:
            self.check_screen(code, screen + " history", nodes)
        self.press(code, screen, "historyClose")

    def change_language(self, code, to):
        self.press(code, "home", "changeLanguage")
        option = {"ar": "AR", "en": "EN", "tr": "TR", "tw": "TW"}[to]
        node, nodes = self.wait_for_control(option, timeout=10)
        if node is None:
            raise AssertionError(f"[{code}] the language menu shows no '{option}'")
        self.check_screen(code, "language menu", nodes)
        bus.activate(node)

    def walk_language(self, code):
        self.walk_home(code)
        self.walk_category_menu(code)
        self.walk_home(code)
        self.walk_chat(code, "smartAssistant", "smart chat")
        self.walk_home(code)
        self.walk_chat(code, "privateAssistant", "private chat")
        self.walk_home(code)
        self.walk_about(code)
        self.walk_home(code)
        self.walk_settings(code)

    def run(self):
        self.start()
        self.walk_home("ar")
        self.walk_update_offer("ar")
        offered = ["ar", "en", "tr"]
        for index, code in enumerate(offered):
            self.walk_language(code)
            if index + 1 < len(offered):
                self.change_language(code, offered[index + 1])
        self.restart_in("tw")
        self.walk_home("tw")
        self.walk_update_offer("tw")
        self.walk_language("tw")


def main():
    walk = Walk(*sys.argv[1:5])
    try:
        walk.run()
    except AssertionError as error:
        walk.failures.append(str(error))
        print("FAIL " + str(error), flush=True)
        traceback.print_exc()
    finally:
        walk.stop()
        if walk.failures:
            walk.log.seek(0)
            sys.stdout.write("--- the app's log ---\n" + walk.log.read()[-6000:])
    print(f"{len(walk.failures)} problem(s)")
    return 1 if walk.failures else 0


if __name__ == "__main__":
    sys.exit(main())
