"""The real program as a screen reader meets it, and driven by keys alone.

Run by screenreader.sh on a private D-Bus session: starts the accessibility bus,
then the program in the one-album mode on the test X display with Qt's AT-SPI
bridge on, and reads it through pyatspi.

1. Every control that is showing and can take the focus (or is active) has a
   name: in the main window, the print and export dialogs (opened by keys), the
   slot menu, the file dialog, a message box and the full-screen view.
2. A user without a mouse puts a photo into slot 1 (Menu key, 読込, a path
   typed into the file dialog, Enter), moves it three slots on with
   Ctrl+Shift+Down (onto page 2), opens it full screen with Enter and closes it
   with Escape; the program ends as at a logout (SIGTERM runs the same exit as
   the close box) and the saved album holds the photo in slot 4.

Exit 0 passes, 1 fails, 77 skips (only when the accessibility bus cannot start).
"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ALBUM = "keys"
SKIP = 77


def say(text):
    print(text, flush=True)


def skip(reason):
    say("skip: " + reason)
    sys.exit(SKIP)


def write_png(path, width=64, height=48):
    """A small RGB picture: red left half, blue right half."""
    rows = b""
    for _ in range(height):
        row = bytearray([0])
        for x in range(width):
            row += b"\xff\x00\x00" if x < width // 2 else b"\x00\x00\xff"
        rows += bytes(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)
    return png


def start_accessibility_bus(env):
    """The accessibility bus of this session; its address, or a skip."""
    launcher_env = dict(env)
    # Without a display the launcher leaves the X root window alone: the
    # test display is shared with other tests.
    launcher_env.pop("DISPLAY", None)
    launcher = subprocess.Popen(
        ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
        env=launcher_env,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
    )
    deadline = time.time() + 20
    while time.time() < deadline:
        if launcher.poll() is not None:
            skip("the accessibility bus launcher ended at once: "
                 + launcher.stderr.read().decode(errors="replace").strip())
        reply = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=env, capture_output=True, text=True)
        if reply.returncode == 0 and reply.stdout.strip():
            return launcher, reply.stdout.strip()
        time.sleep(0.2)
    launcher.kill()
    skip("the accessibility bus did not start within 20 s")


class Failures:
    def __init__(self):
        self.items = []

    def add(self, text):
        say("FAIL: " + text)
        self.items.append(text)

    def check(self, condition, text):
        if not condition:
            self.add(text)
        return condition


def main():
    program = sys.argv[1]
    display = os.environ["RUMIKA_TEST_DISPLAY"]
    work = tempfile.mkdtemp(prefix="rumika-screenreader.")
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    for folder in (home, runtime, os.path.join(home, "in"), os.path.join(home, "deva_Data")):
        os.makedirs(folder, exist_ok=True)
    os.chmod(runtime, 0o700)
    photo = os.path.join(home, "in", "photo.png")
    photo_bytes = write_png(photo)

    env = dict(os.environ)
    env.update({
        "HOME": home,
        "XDG_RUNTIME_DIR": runtime,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "DISPLAY": display,
    })
    launcher, address = start_accessibility_bus(env)
    program_env = dict(env)
    # The program finds the bus through the session bus, as on a desktop (Qt
    # takes a bus given by AT_SPI_BUS_ADDRESS for one that is switched off).
    program_env.update({
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
    })
    # The reader takes this bus, whatever another session left on the display.
    env["AT_SPI_BUS_ADDRESS"] = address
    os.environ.update(env)

    import pyatspi  # reads AT_SPI_BUS_ADDRESS when it connects

    # The one-album mode: closing saves the album under its name.
    app = subprocess.Popen([program, ALBUM], env=program_env, cwd=home)
    failures = Failures()
    try:
        run(pyatspi, app, home, photo, failures)
    finally:
        if app.poll() is None:
            app.send_signal(signal.SIGTERM)
        try:
            app.wait(timeout=30)
        except subprocess.TimeoutExpired:
            app.kill()
            failures.add("the program did not end within 30 s of SIGTERM")
        launcher.terminate()

    saved = os.path.join(home, "deva_Data", ALBUM + ".files")
    placed = os.path.join(saved, "003")
    failures.check(os.path.isfile(os.path.join(home, "deva_Data", ALBUM)), "the album was not saved")
    if failures.check(os.path.isfile(placed), "the saved album has no picture in slot 4 (%s)"
                      % (sorted(os.listdir(saved)) if os.path.isdir(saved) else "no pictures folder")):
        with open(placed, "rb") as f:
            failures.check(f.read() == photo_bytes, "slot 4 of the saved album is not the photo")
    failures.check(not os.path.exists(os.path.join(saved, "000")), "slot 1 still holds a picture")

    if failures.items:
        say("%d failure(s)" % len(failures.items))
        sys.exit(1)
    shutil.rmtree(work, ignore_errors=True)
    say("passed")


# ---- reading the program through AT-SPI ----

class Events:
    """What the program tells a screen reader, as the reader hears it."""

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.heard = []
        for kind in ("object:state-changed:focused", "object:property-change:accessible-description"):
            pyatspi.Registry.registerEventListener(self.heard.append, kind)

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def clear(self):
        self.pump()
        self.heard.clear()

    def of(self, kind):
        self.pump()
        return [e for e in self.heard if e.type == kind]


EVENTS = None


def wait_for(what, probe, timeout=20.0):
    deadline = time.time() + timeout
    while True:
        if EVENTS is not None:
            EVENTS.pump()
        found = probe()
        if found:
            return found
        if time.time() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.2)


def children(acc):
    try:
        return [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except Exception:
        return []


def states(pyatspi, acc):
    try:
        return acc.getState()
    except Exception:
        return None


def walk(pyatspi, acc, depth=0):
    """The showing objects under acc (acc included), depth first."""
    state = states(pyatspi, acc)
    if state is None:
        return
    if depth > 0 and not state.contains(pyatspi.STATE_SHOWING):
        return
    yield acc, state
    for child in children(acc):
        if child is not None:
            yield from walk(pyatspi, child, depth + 1)


def find_application(pyatspi, pid):
    def probe():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        return None
    return wait_for("the program on the accessibility bus", probe, 30)


def windows(app):
    # The reader's cached list of windows misses a pop-up menu that comes up.
    try:
        app.clear_cache()
    except Exception:
        pass
    return [w for w in children(app) if w is not None]


def showing_windows(pyatspi, app):
    shown = []
    for w in windows(app):
        state = states(pyatspi, w)
        if state is not None and state.contains(pyatspi.STATE_SHOWING):
            shown.append(w)
    return shown


def describe(acc):
    try:
        return "%s \"%s\"" % (acc.getRoleName(), acc.name)
    except Exception:
        return "(gone)"


def focused(pyatspi, app):
    for window in showing_windows(pyatspi, app):
        for acc, state in walk(pyatspi, window):
            if state.contains(pyatspi.STATE_FOCUSED):
                return acc
    return None


def labelled(pyatspi, acc):
    try:
        for relation in acc.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                return True
    except Exception:
        pass
    return False


def check_names(pyatspi, window, where, failures):
    """Every showing object that is focusable, focused or active has a name (a
    combo box may be named by its label instead: its name is its entry; a
    table cell may be empty)."""
    checked = 0
    for acc, state in walk(pyatspi, window):
        if not (state.contains(pyatspi.STATE_FOCUSABLE) or state.contains(pyatspi.STATE_FOCUSED)
                or state.contains(pyatspi.STATE_ACTIVE)):
            continue
        checked += 1
        name = (acc.name or "").strip()
        if name:
            continue
        if acc.getRole() == pyatspi.ROLE_COMBO_BOX and labelled(pyatspi, acc):
            continue
        # An empty cell of a table (a folder's size in the file dialog) is a
        # value, read with its column, not a control.
        if acc.getRole() == pyatspi.ROLE_TABLE_CELL:
            continue
        failures.add("%s: a %s without a name (description \"%s\", in %s, %d children: %s)"
                     % (where, acc.getRoleName(), acc.description, describe(acc.parent),
                        acc.childCount, [describe(c) for c in children(acc)][:4]))
    failures.check(checked > 0, "%s: no focusable control found at all" % where)
    say("%s: %d controls checked" % (where, checked))


# ---- keys ----

class Keys:
    def __init__(self, pid, display):
        self.display = display
        self.pid = pid
        self.window = None

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], capture_output=True, text=True,
                              env=dict(os.environ, DISPLAY=self.display))

    def find_window(self):
        def probe():
            out = self.xdotool("search", "--onlyvisible", "--pid", str(self.pid)).stdout.split()
            return out[-1] if out else None
        self.window = wait_for("the program's window on the display", probe, 30)

    def focus(self):
        # No window manager gives the window the input focus.
        self.xdotool("windowfocus", "--sync", self.window)

    def press(self, *keys):
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.15)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)


def run(pyatspi, app_process, home, photo, failures):
    global EVENTS
    EVENTS = Events(pyatspi)
    app = find_application(pyatspi, app_process.pid)
    main = wait_for("the main window", lambda: next(
        (w for w in showing_windows(pyatspi, app) if w.name.startswith("ルミカ")), None), 30)
    say("main window: " + describe(main))
    keys = Keys(app_process.pid, os.environ["DISPLAY"])
    keys.find_window()
    keys.focus()
    time.sleep(0.5)

    check_names(pyatspi, main, "main window", failures)

    def focus_name():
        acc = focused(pyatspi, app)
        return acc.name if acc is not None else None

    def tab_to(name, key="Tab", limit=60):
        """Presses key until the control of that name has the focus."""
        for _ in range(limit):
            if focus_name() == name:
                return True
            keys.press(key)
        failures.add("%s never reached \"%s\" (focus on \"%s\")" % (key, name, focus_name()))
        return False

    def new_window(before, what):
        try:
            return wait_for(what, lambda: next(
                (w for w in showing_windows(pyatspi, app) if w not in before), None), 15)
        except RuntimeError:
            for w in windows(app):
                state = states(pyatspi, w)
                say("  window %s, states %s" % (describe(w), state.getStates() if state else None))
            raise

    def closed(window, what):
        try:
            wait_for(what + " to close", lambda: window not in showing_windows(pyatspi, app), 10)
        except RuntimeError:
            failures.add(what + " did not close on Escape")
        # Without a window manager the input focus does not go back by itself.
        keys.focus()
        time.sleep(0.3)

    # The print and export dialogs, by the toolbar's keys.
    # From the page view, where the focus starts, backwards to the toolbar's
    # first button, then on.
    for button, direction, key, what in (("印刷", "shift+Tab", "space", "the print dialog"),
                                         ("hrm作成", "Tab", "Return", "the export dialog")):
        if not tab_to(button, direction, 12):
            continue
        before = showing_windows(pyatspi, app)
        keys.press(key)
        dialog = new_window(before, what)
        time.sleep(0.3)
        check_names(pyatspi, dialog, what, failures)
        keys.press("Escape")
        closed(dialog, what)

    # A photo into slot 1 through the slot menu and the file dialog.
    tab_to("写真 1（1ページ 上）")
    # A pop-up menu is no window of the application's for a reader: it
    # hears of it by the focus coming to its first entry.
    EVENTS.clear()
    keys.press("Menu", "Down")

    def menu_entry():
        for event in EVENTS.of("object:state-changed:focused"):
            if event.detail1 and event.source.getRole() == pyatspi.ROLE_MENU_ITEM:
                return event.source
        return None

    entry = wait_for("the slot menu's first entry", menu_entry, 10)
    menu = entry.parent
    items = [acc.name for acc in children(menu) if acc.getRole() == pyatspi.ROLE_MENU_ITEM]
    failures.check(entry.name == "読込", "the slot menu's first entry is \"%s\", not 読込" % entry.name)
    failures.check(items and all(items), "the slot menu has unnamed entries: %s" % items)
    say("slot menu: %s" % items)
    before = showing_windows(pyatspi, app)
    EVENTS.clear()
    keys.press("Return")
    files = new_window(before, "the file dialog")
    time.sleep(0.5)
    check_names(pyatspi, files, "the file dialog", failures)
    keys.type(photo)
    keys.press("Return")
    closed(files, "the file dialog")
    frame = wait_for("the photo in slot 1", lambda: (lambda f: f if f is not None and f.description.startswith("写真があります") else None)(focused(pyatspi, app)), 15)
    say("slot 1: " + frame.description)
    # The reader heard the slot change, not only the focus come back to it.
    told = [e for e in EVENTS.of("object:property-change:accessible-description") if e.source == frame]
    failures.check(len(told) >= 1, "no description change was told for slot 1")
    say("slot 1: its change told %d time(s)" % len(told))

    # Moved three slots on, to the top of page 2; the focus follows it.
    for _ in range(3):
        keys.press("ctrl+shift+Down")
    failures.check(wait_for("the focus on slot 4", lambda: focus_name() == "写真 4（2ページ 上）" or None, 10),
                   "the focus did not follow the photo")
    moved = focused(pyatspi, app)
    failures.check(moved is not None and moved.description.startswith("写真があります"),
                   "slot 4 does not say it holds the photo")

    # The delete question is a message box; Escape answers no.
    before = showing_windows(pyatspi, app)
    keys.press("Delete")
    box = new_window(before, "the delete question")
    time.sleep(0.3)
    check_names(pyatspi, box, "the delete question", failures)
    keys.press("Escape")
    closed(box, "the delete question")

    # Full screen and back.
    wait_for("the focus back on slot 4", lambda: focus_name() == "写真 4（2ページ 上）" or None, 10)
    before = showing_windows(pyatspi, app)
    keys.press("Return")
    view = new_window(before, "the full-screen view")
    failures.check(view.name == "写真の全画面表示", "the full-screen view is named \"%s\"" % view.name)
    keys.press("Escape")
    closed(view, "the full-screen view")
    failures.check(focus_name() == "写真 4（2ページ 上）", "the focus is not back on slot 4")


if __name__ == "__main__":
    main()
