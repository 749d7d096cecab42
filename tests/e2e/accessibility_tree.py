# Reads the running editor through AT-SPI, as a screen reader does, and
# drives it with real keys. Arguments: the application's name, the text of
# the document it opened, its file name, and "tables" to read the document's
# text by boundaries only.
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

app_name, document, editor_name = sys.argv[1], sys.argv[2], sys.argv[3]
tables_only = sys.argv[4:] == ["tables"]
failures = []
events = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def on_event(event):
    try:
        if event.source.getRoleName() == "text" and event.source.name == editor_name:
            events.append((event.type, event.detail1, event.any_data))
    except Exception:
        pass


def pump_until(condition, seconds=10.0):
    """Lets AT-SPI deliver events until condition() holds or time is up."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)


def find_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == app_name:
            return app
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TEXT,
    pyatspi.ROLE_ENTRY,
}
if hasattr(pyatspi, "ROLE_PUSH_BUTTON_MENU"):
    NAMED_ROLES.add(pyatspi.ROLE_PUSH_BUTTON_MENU)


def showing_controls(app):
    return [n for n in walk(app) if n.getRole() in NAMED_ROLES and showing(n)]


def check_names(app, stage, expected):
    controls = showing_controls(app)
    for n in controls:
        if not n.name:
            fail("%s: a showing %s has no name" % (stage, n.getRoleName()))
    present = {(n.getRoleName(), n.name) for n in controls}
    for role, name in expected:
        if (role, name) not in present:
            fail("%s: no showing %s named %r (showing: %s)" % (stage, role, name, sorted(present)))


def by_name(app, role, name):
    for n in walk(app):
        if n.getRoleName() == role and n.name == name:
            return n
    return None


def press(node):
    action = node.queryAction()
    action.doAction(0)


app = None
pump_until(lambda: find_app() is not None, 20)
app = find_app()
if app is None:
    print("FAIL: no application %r on the accessibility bus" % app_name, file=sys.stderr)
    sys.exit(1)
pyatspi.Registry.registerEventListener(on_event, "object:text-caret-moved", "object:text-selection-changed",
                                       "object:text-changed:insert", "object:text-changed:delete")

toolbar = ["New", "Open", "Save", "Print", "Preview in Browser", "Undo", "Redo", "Cut", "Copy", "Paste", "Delete",
           "Change Font", "Change Background Color", "Toggle Search & Replace Pane", "Toggle File Viewer Pane",
           "Toggle Font Viewer Pane"]
check_names(app, "start", [("push button", t) for t in toolbar] + [("text", editor_name)])

# What a screen reader reads by character, word and line: a line without
# its break, each CR and LF a character of its own. (ask, boundary, offset,
# text, start, end) on the unchanged document.
CHAR, WORD, LINE = pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_LINE_START
TABLES = {
    "first line\r\nsecond": [
        ("at", LINE, 0, "first line", 0, 10), ("at", LINE, 10, "first line", 0, 10),
        ("at", LINE, 11, "first line", 0, 10), ("at", LINE, 12, "second", 12, 18),
        ("at", LINE, 18, "second", 12, 18), ("before", LINE, 14, "first line", 0, 10),
        ("after", LINE, 3, "second", 12, 18),
        ("at", WORD, 2, "first", 0, 5), ("at", WORD, 7, "line", 6, 10), ("at", WORD, 13, "second", 12, 18),
        ("after", WORD, 7, "\r", 10, 11), ("before", WORD, 12, "\n", 11, 12),
        ("at", CHAR, 9, "e", 9, 10), ("at", CHAR, 10, "\r", 10, 11), ("at", CHAR, 11, "\n", 11, 12),
        ("before", CHAR, 12, "\n", 11, 12), ("after", CHAR, 11, "s", 12, 13),
    ],
    "first line\nsecond": [
        ("at", LINE, 0, "first line", 0, 10), ("at", LINE, 10, "first line", 0, 10),
        ("at", LINE, 11, "second", 11, 17), ("before", LINE, 11, "first line", 0, 10),
        ("after", LINE, 10, "second", 11, 17),
        ("at", WORD, 7, "line", 6, 10), ("at", WORD, 13, "second", 11, 17), ("after", WORD, 7, "\n", 10, 11),
        ("at", CHAR, 10, "\n", 10, 11), ("before", CHAR, 11, "\n", 10, 11), ("after", CHAR, 9, "\n", 10, 11),
    ],
}


def read_tables(text):
    if document not in TABLES:
        fail("no boundary table for the document %r" % document)
        return
    asks = {"at": text.getTextAtOffset, "before": text.getTextBeforeOffset, "after": text.getTextAfterOffset}
    names = {CHAR: "CHAR", WORD: "WORD", LINE: "LINE"}
    for ask, boundary, offset, want, start, end in TABLES[document]:
        got = tuple(asks[ask](offset, boundary))
        if got != (want, start, end):
            fail("%s %s at %d of %r: %r, expected %r" % (ask, names[boundary], offset, document, got,
                                                         (want, start, end)))


editor = by_name(app, "text", editor_name)
if editor is None:
    fail("no text named %r" % editor_name)
    sys.exit(1)
read_tables(editor.queryText())
if tables_only:
    sys.exit(1 if failures else 0)

# Each pane, opened through its toolbar button's own action.
panes = [
    ("Toggle Search & Replace Pane", [("push button", "Close Search Pane"), ("tree", "Search Pane"),
                                      ("push button", "Find")]),
    ("Toggle Font Viewer Pane", [("push button", "Close Font Viewer Pane"), ("list", "Font Viewer Pane")]),
    ("Toggle File Viewer Pane", [("push button", "Close File Viewer Pane"), ("tree", "File Viewer Pane")]),
]
for button, expected in panes:
    toggle = by_name(app, "push button", button)
    if toggle is None:
        fail("no button %r to open its pane" % button)
        continue
    press(toggle)
    close = expected[0][1]
    pump_until(lambda: (lambda n: n is not None and showing(n))(by_name(app, "push button", close)))
    check_names(app, button, expected)
    # The search pane's logo is one picture; its lettering is not read.
    if button.startswith("Toggle Search"):
        logo = [n for n in walk(app) if n.getRoleName() == "image" and n.name == "Scrivlet Search" and showing(n)]
        if len(logo) != 1:
            fail("the search pane shows %d images named 'Scrivlet Search'" % len(logo))
        lettering = [n.name for n in walk(app)
                     if showing(n) and (n.name or "").replace(" ", "") in ("varnholt", "holt", "SCRIVLETSEARCH")]
        if lettering:
            fail("the logo's lettering is read: %r" % lettering)
    press(by_name(app, "push button", close))
    pump_until(lambda: not showing(by_name(app, "push button", close)))
    if showing(by_name(app, "push button", close)):
        fail("%s did not close its pane" % close)

# The editor as the document has it, after typing and arrow keys.
text = editor.queryText()
keys("ctrl+End")
keys("X", "Y")
typed = document + "XY"
end = len(typed)
if not pump_until(lambda: text.getText(0, -1) == typed):
    fail("editor text %r, document %r" % (text.getText(0, -1), typed))
if text.characterCount != end:
    fail("character count %d, document %d" % (text.characterCount, end))

del events[:]
keys("Left", "Left", "Left")
caret = end - 3
pump_until(lambda: text.caretOffset == caret)
if text.caretOffset != caret:
    fail("caret offset %d after three Left, expected %d" % (text.caretOffset, caret))
moves = lambda: [d for t, d, _ in events if t == "object:text-caret-moved"]
if not pump_until(lambda: moves()[-3:] == [end - 1, end - 2, end - 3]):
    fail("caret events %r after three Left from %d" % (moves(), end))

del events[:]
keys("shift+Left", "shift+Left")
if not pump_until(lambda: text.getNSelections() == 1 and text.getSelection(0) == (caret - 2, caret)):
    fail("selection %r after two Shift+Left" % ([text.getSelection(i) for i in range(text.getNSelections())],))
if not pump_until(lambda: sum(1 for t, _, _ in events if t == "object:text-selection-changed") >= 2):
    fail("selection events %r after two Shift+Left" % events)
if not pump_until(lambda: moves()[-2:] == [caret - 1, caret - 2]):
    fail("caret events %r after two Shift+Left" % moves())

del events[:]
keys("Right")
if not pump_until(lambda: text.getNSelections() == 0 and
                  any(t == "object:text-selection-changed" for t, _, _ in events)):
    fail("selection not reported gone after Right: %r" % events)

# Back over the line break, which counts two.
line_start = document.index("\r\n") + 2
del events[:]
keys("Home", "Left")
if not pump_until(lambda: text.caretOffset == line_start - 2 and moves()[-2:] == [line_start, line_start - 2]):
    fail("caret %d, events %r after Home and Left, expected %d then %d"
         % (text.caretOffset, moves(), line_start, line_start - 2))


# Each edit is heard once, with its offset and its text.
def changes():
    return [(t.rsplit(":", 1)[1], d, data) for t, d, data in events if t.startswith("object:text-changed:")]


def expect_change(stage, names, expected):
    del events[:]
    keys(*names)
    pump_until(lambda: len(changes()) >= len(expected), 5)
    pump_until(lambda: False, 0.5)
    if changes() != expected:
        fail("%s: text changes %r, expected %r" % (stage, changes(), expected))


keys("ctrl+End")
n = len(text.getText(0, -1))
pump_until(lambda: text.caretOffset == n)
expect_change("typed Z", ["Z"], [("insert", n, "Z")])
keys("shift+Left", "ctrl+c", "End")
pump_until(lambda: text.getNSelections() == 0 and text.caretOffset == n + 1)
expect_change("paste", ["ctrl+v"], [("insert", n + 1, "Z")])
expect_change("Return", ["Return"], [("insert", n + 2, "\r\n")])
expect_change("Undo", ["ctrl+z"], [("delete", n + 2, "\r\n")])
# Ctrl+Z again redoes.
expect_change("Redo", ["ctrl+z"], [("insert", n + 2, "\r\n")])
# A Tab at the start of a line indents it.
expect_change("Tab", ["Tab"], [("insert", n + 4, "\t")])
keys("Home", "Left", "Left")
pump_until(lambda: text.caretOffset == n + 1)
expect_change("Delete", ["Delete"], [("delete", n + 1, "Z")])

sys.exit(1 if failures else 0)
