"""KASPEN Setup driven as a screen reader drives it: over the desktop's
accessibility bus (AT-SPI) alone, finding every control by its role and
accessible name, reading texts, choosing list entries by their action and
setting texts through the editable-text interface. No mouse, no keyboard.

Run by scripts/test.d/screen-reader inside Xvfb with the accessibility bus:
    scenario.py MODEL        MODEL is ORVEL-A or ORVEL-B
It starts nothing itself; the program is already on the bus.
"""
import re
import sys
import time

import pyatspi
from gi.repository import GLib

MODEL = sys.argv[1]
STEP = ["start"]
T0 = time.time()


def fail(message):
    raise SystemExit("screen-reader %s, at '%s': %s" % (MODEL, STEP[0], message))


def step(name):
    STEP[0] = name
    print("  %5.1f s  %s" % (time.time() - T0, name), flush=True)


# ---- finding things --------------------------------------------------------

def application(name, wait=20.0):
    end = time.time() + wait
    while time.time() < end:
        for a in pyatspi.Registry.getDesktop(0):
            if a is not None and a.name == name:
                return a
        time.sleep(0.2)
    fail("no application %r on the accessibility bus" % name)


def walk(node, shown):
    """node and what is under it; with shown, only what is on the screen."""
    yield node
    if shown and not showing(node):
        return
    try:
        children = list(node)
    except Exception:
        return
    for c in children:
        if c is not None:
            yield from walk(c, shown)


def state(node, s):
    try:
        return node.getState().contains(s)
    except Exception:
        return False


def showing(node):
    return state(node, pyatspi.STATE_SHOWING)


def find_all(root, role=None, name=None, shown=True):
    out = []
    for n in walk(root, shown):
        try:
            if role and n.getRoleName() != role:
                continue
            if name is not None and (n.name or "").strip() != name:
                continue
        except Exception:
            continue
        if shown and not showing(n):
            continue
        out.append(n)
    return out


FOUND = {}  # (root, role, name) -> the control found last time


def still(node, role, name, shown):
    try:
        return node.getRoleName() == role and (node.name or "").strip() == name and (not shown or showing(node))
    except Exception:
        return False


def find(root, role, name, wait=5.0, shown=True):
    key = (root, role, name)
    if key in FOUND and still(FOUND[key], role, name, shown):
        return FOUND[key]
    end = time.time() + wait
    while True:
        found = find_all(root, role, name, shown)
        if found:
            FOUND[key] = found[0]
            return found[0]
        if time.time() > end:
            fail("no %s named %r" % (role, name))
        time.sleep(0.1)


def wait_for(what, condition, wait=15.0):
    end = time.time() + wait
    while time.time() < end:
        listen()
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    fail("waited %.0f s for %s" % (wait, what))


# ---- what the program announces -----------------------------------------------

HEARD = []  # (name of the source, text inserted), as a screen reader hears them


def heard(event):
    try:
        HEARD.append(((event.source.name or "").strip(), event.any_data))
    except Exception:
        pass


pyatspi.Registry.registerEventListener(heard, "object:text-changed:insert")


def listen():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


# ---- what a screen reader does ---------------------------------------------

def timed(what, call, limit=1.0):
    """A call over the bus must come back at once, never wait on a box."""
    start = time.time()
    try:
        call()
    except Exception as e:
        fail("%s failed: %s" % (what, e))
    took = time.time() - start
    if took > limit:
        fail("%s took %.1f s: it waited on something" % (what, took))


def act(node, *names):
    actions = node.queryAction()
    available = [actions.getName(i) for i in range(actions.nActions)]
    for i, n in enumerate(available):
        if n.lower() in names:
            timed("%s on %r" % (n, node.name), lambda: actions.doAction(i))
            return
    fail("%r offers %s, none of %s" % (node.name, available, names))


def press(node):
    act(node, "press", "click")


def toggle(node):
    act(node, "toggle")


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, -1)
    except NotImplementedError:
        fail("%s %r has no text" % (node.getRoleName(), node.name))


def set_text(node, text):
    timed("setting %r into %r" % (text, node.name), lambda: node.queryEditableText().setTextContents(text))


def entries(combo):
    """The entries of a combo box: its first child is their list."""
    lists = [c for c in combo if c is not None and c.getRoleName() == "list"]
    if not lists:
        fail("combo box %r has no list of entries" % combo.name)
    return [e for e in lists[0] if e is not None]


def choose(combo, name, wait=5.0):
    entry = wait_for("entry %r of %r" % (name, combo.name),
                     lambda: next((e for e in entries(combo) if e.name == name), None), wait)
    press(entry)
    wait_for("%r to show %r" % (combo.name, name), lambda: text_of(combo) == name, 3.0)


def alerts(app):
    """The message boxes open now: windows of the program."""
    out = []
    for w in app:
        try:
            if w is not None and w.getRoleName() == "alert" and showing(w):
                out.append(w)
        except Exception:
            pass
    return out


def alert_text(alert):
    return " ".join(l.name for l in find_all(alert, "label") if l.name)


def answer(app, expected, button):
    alert = wait_for("a message box", lambda: (alerts(app) or [None])[0], 5.0)
    said = alert_text(alert)
    if expected not in said:
        fail("the box says %r, not %r" % (said, expected))
    press(find(alert, "push button", button, 2.0))
    wait_for("the box to close", lambda: not alerts(app), 3.0)
    return said


def no_box(app):
    if alerts(app):
        fail("an unexpected box: %r" % alert_text(alerts(app)[0]))


FINAL = re.compile(r"^(.+) at \d\d:\d\d:\d\d$")


class Results:
    """Every command's result, as it is announced: the status area's result
    text and the status bar's last result (with its time), and read back from
    the result text, the status bar and the result picture."""

    def __init__(self, app):
        self.status = find(app, "label", "Status")
        bar = find(app, "status bar", "Status bar")
        self.last = find(bar, "label", "Last result")
        self.picture = find(app, "image", "Result")
        self.mark()

    def mark(self):
        """What is heard from here on belongs to the next command."""
        listen()
        self.start = len(HEARD)

    def next(self, what, wait=30.0):
        """Waits until the next command's result is announced; returns it."""
        def announced():
            for name, text in HEARD[self.start:]:
                m = FINAL.match(text or "")
                if name == "Last result" and m:
                    return m.group(1)
            return None
        result = wait_for("the result of " + what, announced, wait)
        if (("Status", result) not in HEARD[self.start:]) and text_of(self.status) != result:
            fail("the status area did not say %r" % result)
        if not FINAL.match(text_of(self.last)) or not text_of(self.last).startswith(result):
            fail("the status bar reads %r after %r" % (text_of(self.last), result))
        if self.picture.description != text_of(self.status):
            fail("the result picture says %r, the status %r" % (self.picture.description, text_of(self.status)))
        self.mark()
        return result

    def success(self, what, wait=30.0):
        got = self.next(what, wait)
        if got != "Command Success":
            fail("%s: %r" % (what, got))


# ---- the scenario ----------------------------------------------------------

def choose_model(app):
    step("choose the model " + MODEL)
    toggle(find(app, "radio button", MODEL, 15.0))
    press(find(app, "push button", "OK"))
    wait_for("the main window", lambda: find_all(app, "push button", "#1"), 10.0)


def serial_connect(app, results, link, offer):
    step("choose the link " + link)
    radio = find(app, "radio button", link)
    if not state(radio, pyatspi.STATE_CHECKED):
        toggle(radio)
        wait_for("the %s link" % link, lambda: state(radio, pyatspi.STATE_CHECKED), 3.0)
    expected = "M test" if link == "GSM Modem" else "Batch"
    find(app, "push button", expected, 3.0)  # the name follows the caption
    step("choose the demo port")
    choose(find(app, "combo box", "Port:"), "Demo logger (simulated)")
    step("connect")
    press(find(app, "push button", "Connect"))
    if offer:
        step("add the demo logger")
        answer(app, "not in the phone book yet", "Yes")
    find(app, "push button", "Disconnect", 5.0)
    step("choose the logger from the Connection list")
    results.mark()
    choose(find(app, "combo box", "Connection"), "000001")
    results.success("the connect-time status query", 40.0 if link == "GSM Modem" else 15.0)
    bar = find(app, "status bar", "Status bar")
    logger = text_of(find(bar, "label", "Logger"))
    if logger != "Logger 000001":
        fail("the status bar's logger reads %r" % logger)


def serial_disconnect(app):
    step("disconnect")
    press(find(app, "push button", "Disconnect"))
    find(app, "push button", "Connect", 5.0)


def read_and_set(app, results, page, refused_field, refused_text, message, left):
    step("read #1")
    results.mark()
    press(find(app, "push button", "#1"))
    results.success("#1")
    logging = find(app, "combo box", "Data Logging Interval")
    value = text_of(logging)
    names = [e.name for e in entries(logging)]
    if value not in names:
        fail("Data Logging Interval reads %r, not one of its entries %s" % (value, names))
    print("           Data Logging Interval reads %r" % value)

    step("set a refused value")
    press(find(app, "page tab", page))
    field = find(app, "text", refused_field)
    set_text(field, refused_text)
    answer(app, message, "OK")
    if text_of(field) != left:
        fail("%r holds %r after the refusal, not %r" % (refused_field, text_of(field), left))

    step("set an accepted value")
    press(find(app, "page tab", "Device Setup"))
    other = next(n for n in names if n != value and n.strip())
    choose(logging, other)
    results.mark()
    press(find(app, "push button", "Set Data Logging Interval"))
    results.success("Set Data Logging Interval")
    press(find(app, "push button", "#1"))
    results.success("#1 again")
    if text_of(logging) != other:
        fail("the logger gave back %r, not %r" % (text_of(logging), other))
    no_box(app)


def ethernet_connect(app, results):
    step("Auto Scan finds the demo module")
    results.mark()
    press(find(app, "push button", "Auto Scan"))
    found = results.next("Auto Scan")
    if found != "Found 1 module(s)":
        fail("Auto Scan: %r" % found)
    step("choose the Connection ID: the module's entry asks for its number and passwords")
    choose(find(app, "combo box", "Connection ID"), "000001")
    dialog = wait_for("the entry's dialog", lambda: next(
        (d for d in find_all(app, "dialog") if d.name == "Complete the phone book entry"), None), 5.0)
    set_text(find(dialog, "text", "Phone Number"), "0123456789")
    # Password fields show dots; a screen reader still sets and names them.
    set_text(find(dialog, "password text", "Enquiry Password"), "111111")
    set_text(find(dialog, "password text", "Setup Password"), "222222")
    press(find(dialog, "push button", "Save and go on"))
    # The module's settings are read into the Ethernet Setting page.
    press(find(app, "page tab", "Network"))
    device_ip = find(app, "text", "Device Ethernet Properties Device IP Address")
    wait_for("the module's address", lambda: text_of(device_ip), 10.0)
    step("connect over Ethernet")
    results.mark()
    press(find(app, "push button", "Ethernet Connect"))
    find(app, "push button", "Ethernet Disconnect", 15.0)
    results.success("the connect-time status query")


def ethernet_disconnect(app):
    step("disconnect Ethernet")
    press(find(app, "push button", "Ethernet Disconnect"))
    find(app, "push button", "Ethernet Connect", 5.0)


def main():
    app = application("kaspen-setup")
    choose_model(app)
    results = Results(app)
    if MODEL == "ORVEL-A":
        serial_connect(app, results, "RS232", offer=True)
        read_and_set(app, results, "Analog Channel", "Temperature Sensor_3 Alarm Delay Time", "12345",
                     "Alarm Delay Time can't over 4 Number!", left="")
        serial_disconnect(app)
        serial_connect(app, results, "GSM Modem", offer=False)
        serial_disconnect(app)
    else:
        ethernet_connect(app, results)
        press(find(app, "page tab", "ORVEL-B"))
        read_and_set(app, results, "AD Alarm Message", "Analog Channel AD01 Alert High Message", "x" * 61,
                     "Message Content can't over 60 Number!", left="x" * 60)
        ethernet_disconnect(app)
        serial_connect(app, results, "GSM Modem", offer=True)
        serial_disconnect(app)
    step("done")


main()
