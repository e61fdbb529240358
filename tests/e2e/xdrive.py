"""Drives palvoran's windows on a real X server the way a person would.

Input goes through the XTEST extension, so the server sees it as coming
from the keyboard and the mouse; what is checked is read back from the
screen.  No window manager is assumed: a window's outer position is its
client position, and the keyboard focus moves only when the program moves
it, or where a test stands in for a window manager and says so.
"""

import argparse
import os
import select
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, error, protocol
from Xlib.ext import xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pictures  # noqa: E402

PANEL_CAPTION = "Palvoran - Control Panel"
VIEW_CAPTION = "Orthographical Axonometry of Parametric Plane"
REPORT_CAPTION = "Palvoran"

# Bitmap size and the part of it that shows on the screen: the image
# sits at client 1,1, so its last column and last row are cut off.
BITMAP_W, BITMAP_H = 500, 505
VISIBLE_W, VISIBLE_H = 499, 504
IMAGE_OFFSET = (1, 1)

# Control panel geometry, client coordinates: (left, top, width, height).
CONTROLS = {
    "Start": (197, 85, 39, 20),
    "EditX1": (193, 33, 40, 21),
    "EditX2": (239, 33, 39, 21),
    "EditY1": (193, 59, 40, 21),
    "EditY2": (239, 59, 39, 21),
    "SpinEditAlfa": (104, 32, 49, 22),
    "SpinEditBeta": (104, 56, 49, 22),
}
SPIN_BUTTON_W = 15


def centre(name):
    left, top, w, h = CONTROLS[name]
    return left + w // 2, top + h // 2


def spin_arrow_point(name, up):
    """The middle of the up (upper half) or down (lower half) arrow."""
    left, top, w, h = CONTROLS[name]
    x = left + w - SPIN_BUTTON_W + SPIN_BUTTON_W // 2
    half = h // 2
    y = top + half // 2 if up else top + half + (h - half) // 2
    return x, y


class Failure(Exception):
    """A finding: the program did not behave as it should."""


def expect(condition, message):
    """A finding unless `condition` holds."""
    if not condition:
        raise Failure(message)


class Screen:
    def __init__(self, name=None):
        self.d = display.Display(name)
        self.root = self.d.screen().root
        self._check_pixel_format()
        # A window may vanish between being found and being acted on (a
        # report closing); that is no error of the test.
        self.d.set_error_handler(self._on_error)
        self._net_wm_name = self.d.intern_atom("_NET_WM_NAME")
        self._utf8 = self.d.intern_atom("UTF8_STRING")
        self._keycodes = {}
        self._wm_protocols = self.d.intern_atom("WM_PROTOCOLS")
        self._ping = self.d.intern_atom("_NET_WM_PING")
        self._ping_serial = 0
        self._pongs = set()
        self.open_reports = set()
        self.reports_seen = 0
        self.most_reports_open = 0

    def _check_pixel_format(self):
        # Pictures are compared byte for byte, so the screen must keep
        # 8 bits per colour in the usual order.
        s = self.d.screen()
        if s.root_depth != 24:
            raise Failure("screen depth is %d, not 24" % s.root_depth)
        visual = next(v for dp in s.allowed_depths for v in dp.visuals
                      if v.visual_id == s.root_visual)
        if (visual.red_mask, visual.green_mask, visual.blue_mask) != (0xFF0000, 0xFF00, 0xFF):
            raise Failure("unexpected colour masks on the screen")
        fmt = next(f for f in self.d.display.info.pixmap_formats if f.depth == 24)
        if fmt.bits_per_pixel != 32 or self.d.display.info.image_byte_order != X.LSBFirst:
            raise Failure("unexpected pixel layout on the screen")

    @staticmethod
    def _on_error(err, request):
        if isinstance(err, (error.BadWindow, error.BadMatch)):
            return
        print("X error: %s" % err, file=sys.stderr)

    # -- windows ---------------------------------------------------------

    def caption(self, window):
        try:
            prop = window.get_full_property(self._net_wm_name, self._utf8)
            if prop is not None:
                value = prop.value
                return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
            name = window.get_wm_name()
            if isinstance(name, bytes):
                name = name.decode("latin-1")
            return name
        except error.XError:
            return None

    def _all_windows(self):
        stack = [self.root]
        while stack:
            w = stack.pop()
            try:
                children = w.query_tree().children
            except error.XError:
                continue
            for c in children:
                yield c
                stack.append(c)

    def windows(self, caption, viewable=True):
        """Every window whose caption is exactly `caption`."""
        found = []
        for w in self._all_windows():
            if self.caption(w) != caption:
                continue
            if viewable:
                try:
                    if w.get_attributes().map_state != X.IsViewable:
                        continue
                except error.XError:
                    continue
            found.append(w)
        return found

    def wait_window(self, caption, timeout):
        deadline = time.monotonic() + timeout
        while True:
            found = self.windows(caption)
            if len(found) == 1:
                return found[0]
            if len(found) > 1:
                raise Failure("%d windows captioned %r" % (len(found), caption))
            if time.monotonic() > deadline:
                raise Failure("no window captioned %r after %.0f s" % (caption, timeout))
            time.sleep(0.05)

    def origin(self, window):
        """Screen position of the window's client area."""
        r = self.root.translate_coords(window, 0, 0)
        return r.x, r.y

    def size(self, window):
        g = window.get_geometry()
        return g.width, g.height

    def has_focus(self, window):
        focus = self.d.get_input_focus().focus
        return not isinstance(focus, int) and focus is not None and focus.id == window.id

    def wait_focus(self, window, timeout):
        """Waits until `window` has the keyboard focus (the program takes
        it when the window is clicked)."""
        deadline = time.monotonic() + timeout
        while True:
            if self.has_focus(window):
                return
            if time.monotonic() > deadline:
                raise Failure("window %r did not take the keyboard focus" % self.caption(window))
            time.sleep(0.01)

    # -- the program's answers ------------------------------------------

    def watch_reports(self):
        """From now on, keep track of error reports as they come and go.
        The root's structure events also carry the answers to pings."""
        self.root.change_attributes(
            event_mask=X.SubstructureNotifyMask | X.StructureNotifyMask)
        self.d.sync()
        for w in self.windows(REPORT_CAPTION):
            self._report_mapped(w)

    def _report_mapped(self, window):
        if window.id in self.open_reports:
            return
        self.open_reports.add(window.id)
        self.reports_seen += 1
        self.most_reports_open = max(self.most_reports_open, len(self.open_reports))

    def _handle(self, event):
        if event.type == X.MapNotify:
            if self.caption(event.window) == REPORT_CAPTION:
                self._report_mapped(event.window)
        elif event.type in (X.UnmapNotify, X.DestroyNotify):
            self.open_reports.discard(event.window.id)
        elif event.type == X.ClientMessage and event.client_type == self._wm_protocols:
            data = event.data[1]
            if data[0] == self._ping:
                self._pongs.add(data[1])

    def poll_reports(self, timeout=0.0):
        """Handles the events that have come; returns the open reports."""
        if timeout > 0:
            select.select([self.d.fileno()], [], [], timeout)
        while self.d.pending_events():
            self._handle(self.d.next_event())
        return set(self.open_reports)

    # Set to a callable that fails when the program is gone, so that a
    # crash is told at once rather than as a ping without answer.
    check_alive = None

    def ping(self, window, timeout):
        """_NET_WM_PING, as a window manager checks that a program answers.
        The program answers when its event loop reaches the request."""
        self._ping_serial += 1
        serial = self._ping_serial
        event = protocol.event.ClientMessage(
            window=window, client_type=self._wm_protocols,
            data=(32, [self._ping, serial, window.id, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.d.flush()
        deadline = time.monotonic() + timeout
        while serial not in self._pongs:
            left = deadline - time.monotonic()
            if self.check_alive:
                self.check_alive()
            if left <= 0:
                raise Failure("the program did not answer a ping within %.0f s" % timeout)
            self.poll_reports(min(left, 0.5))
        self._pongs.discard(serial)

    def settle(self, window, timeout):
        """Returns, nearly always, once the program has handled the input
        sent so far: the first answer may leave before the input it came
        with is handled, the second comes from a later turn of the event
        loop.  Input can still lag behind now and then, so what must be
        seen is waited for (wait_reports, wait_for_picture)."""
        self.ping(window, timeout)
        self.ping(window, timeout)

    def wait_reports(self, window, count, timeout):
        """Waits until `count` error reports are open; returns them."""
        deadline = time.monotonic() + timeout
        while True:
            self.settle(window, timeout)
            open_now = self.poll_reports()
            if len(open_now) == count:
                return open_now
            if time.monotonic() > deadline:
                raise Failure("%d error report(s) open, not %d, after %.0f s"
                              % (len(open_now), count, timeout))
            time.sleep(0.02)

    # -- input -----------------------------------------------------------

    def sync(self):
        self.d.sync()

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)

    def press(self, button=1):
        xtest.fake_input(self.d, X.ButtonPress, button)

    def release(self, button=1):
        xtest.fake_input(self.d, X.ButtonRelease, button)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.press(button)
        self.release(button)

    def _keycode(self, keysym):
        if keysym not in self._keycodes:
            code = self.d.keysym_to_keycode(keysym)
            if code == 0:
                raise Failure("no key for keysym 0x%x" % keysym)
            # Shift is needed when the keysym is not the key's first one.
            shifted = self.d.keycode_to_keysym(code, 0) != keysym
            self._keycodes[keysym] = (code, shifted)
        return self._keycodes[keysym]

    def key(self, keysym, modifiers=()):
        code, shifted = self._keycode(keysym)
        mods = [self._keycode(m)[0] for m in modifiers]
        if shifted:
            mods.append(self._keycode(XK_SHIFT_L)[0])
        for m in mods:
            xtest.fake_input(self.d, X.KeyPress, m)
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        for m in reversed(mods):
            xtest.fake_input(self.d, X.KeyRelease, m)

    def key_down(self, keysym):
        xtest.fake_input(self.d, X.KeyPress, self._keycode(keysym)[0])

    def key_up(self, keysym):
        xtest.fake_input(self.d, X.KeyRelease, self._keycode(keysym)[0])

    def type_text(self, text):
        for ch in text:
            # Latin-1 characters have their code point as keysym.
            self.key(ord(ch))

    def select_all(self):
        self.key(ord("a"), modifiers=(XK_CONTROL_L,))

    def focus(self, window):
        # Stands in for a window manager, which would give the focus to a new
        # modal window or back to the owner of one that has closed.
        self.d.set_input_focus(window, X.RevertToParent, X.CurrentTime)

    # -- window manager requests -----------------------------------------

    def request_close(self, window):
        """WM_DELETE_WINDOW, as a window manager sends for the close box."""
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        supported = window.get_wm_protocols() or []
        if delete not in supported:
            raise Failure("the window does not take WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.d.sync()

    # -- under a window manager ------------------------------------------
    # A window manager puts each window into a frame of its own; positions
    # are then measured through that frame, and requests go to the root
    # window as a pager or a task bar sends them.

    def _atom(self, name):
        return self.d.intern_atom(name)

    def wm_name(self):
        """The name of the running EWMH window manager, or None."""
        try:
            prop = self.root.get_full_property(self._atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType)
            if prop is None or not len(prop.value):
                return None
            check = self.d.create_resource_object("window", prop.value[0])
            return self.caption(check) or ""
        except error.XError:
            return None

    def wait_wm(self, timeout):
        deadline = time.monotonic() + timeout
        while True:
            name = self.wm_name()
            if name is not None:
                return name
            if time.monotonic() > deadline:
                raise Failure("no window manager after %.0f s" % timeout)
            time.sleep(0.05)

    def frame(self, window):
        """The top-level window that holds `window`: the window manager's
        frame, or the window itself when there is no window manager."""
        while True:
            tree = window.query_tree()
            if tree.parent.id == self.root.id:
                return window
            window = tree.parent

    def outer_origin(self, window):
        """Screen position of the window's outer top left corner."""
        g = self.frame(window).get_geometry()
        return g.x, g.y

    def outer_size(self, window):
        """Width and height of the window with its frame, border included."""
        g = self.frame(window).get_geometry()
        return g.width + 2 * g.border_width, g.height + 2 * g.border_width

    def frame_extents(self, window):
        """_NET_FRAME_EXTENTS (left, right, top, bottom), or None."""
        prop = window.get_full_property(self._atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
        if prop is None or len(prop.value) != 4:
            return None
        return tuple(int(v) for v in prop.value)

    def visible_name(self, window):
        """The title the window manager shows (_NET_WM_VISIBLE_NAME)."""
        prop = window.get_full_property(self._atom("_NET_WM_VISIBLE_NAME"), self._utf8)
        if prop is None:
            return None
        value = prop.value
        return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except error.XError:
            return False

    def wm_state(self, window):
        """WM_STATE of the window: 1 normal, 3 iconic; None when it has
        none, as a withdrawn window has not."""
        try:
            prop = window.get_full_property(self._atom("WM_STATE"), X.AnyPropertyType)
        except error.XError:
            return None
        if prop is None or not len(prop.value):
            return None
        return int(prop.value[0])

    def wait_until(self, predicate, timeout, what):
        """Waits until predicate() holds; fails naming `what` if it never does."""
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline:
                raise Failure("%s: not so after %.0f s" % (what, timeout))
            time.sleep(0.02)

    def _to_root(self, window, message, data):
        event = protocol.event.ClientMessage(
            window=window, client_type=self._atom(message), data=(32, data))
        self.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.sync()

    def request_iconify(self, window):
        """Asks the window manager to minimise the window (ICCCM
        WM_CHANGE_STATE, as a title bar button or a task bar does)."""
        self._to_root(window, "WM_CHANGE_STATE", [ICONIC_STATE, 0, 0, 0, 0])

    def request_activate(self, window):
        """Asks the window manager to bring the window back and activate it,
        as a task bar does when its button is clicked."""
        self._to_root(window, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0, 0, 0])

    def request_wm_close(self, window):
        """Asks the window manager to close the window, as its close box does."""
        self._to_root(window, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2, 0, 0, 0])

    def wm_roundtrip(self, timeout=5.0):
        """Returns once the window manager has handled everything sent so
        far.  A window manager that binds clicks (to focus and raise) holds a
        click until it has seen it, while keys go on to the focused window:
        after a click, wait here before typing."""
        probe = getattr(self, "_wm_probe", None)
        if probe is None:
            probe = self.root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
            self._wm_probe = probe
        extents = self._atom("_NET_FRAME_EXTENTS")
        probe.delete_property(extents)
        self._to_root(probe, "_NET_REQUEST_FRAME_EXTENTS", [0, 0, 0, 0, 0])
        self.wait_until(lambda: probe.get_full_property(extents, X.AnyPropertyType) is not None,
                        timeout, "the window manager's answer")

    def act_as_wm_iconify(self, window):
        """Without a window manager: does to the window what one does when
        it minimises it: unmaps it and marks it iconic."""
        self._set_wm_state(window, ICONIC_STATE)
        window.unmap()
        self.d.sync()

    def act_as_wm_restore(self, window):
        """Without a window manager: the reverse of act_as_wm_iconify."""
        self._set_wm_state(window, NORMAL_STATE)
        window.map()
        self.d.sync()

    def _set_wm_state(self, window, state):
        wm_state = self._atom("WM_STATE")
        window.change_property(wm_state, wm_state, 32, [state, X.NONE])

    # -- pictures --------------------------------------------------------

    def grab_rgb(self, x, y, w, h):
        """w x h pixels of the screen at x, y as packed RGB rows."""
        raw = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
        rgb = bytearray(w * h * 3)
        rgb[0::3] = raw[2::4]
        rgb[1::3] = raw[1::4]
        rgb[2::3] = raw[0::4]
        return bytes(rgb)

    def grab_visible_picture(self, view):
        x, y = self.origin(view)
        return self.grab_rgb(x + IMAGE_OFFSET[0], y + IMAGE_OFFSET[1], VISIBLE_W, VISIBLE_H)

    def grab_control(self, panel, name):
        """The pixels of one of the control panel's controls."""
        x, y = self.origin(panel)
        left, top, w, h = CONTROLS[name]
        return self.grab_rgb(x + left, y + top, w, h)

    def wait_steady_control(self, panel, name, differing_from, timeout):
        """The control's pixels once they differ from `differing_from` and
        have stayed the same for a moment (a repaint lands after the input
        that caused it); fails naming the control if they never change."""
        deadline = time.monotonic() + timeout
        last = None
        while True:
            shown = self.grab_control(panel, name)
            if shown != differing_from and shown == last:
                return shown
            if time.monotonic() > deadline:
                raise Failure("%s: its pixels did not change within %.0f s" % (name, timeout))
            last = shown
            time.sleep(0.1)

    # -- popups ----------------------------------------------------------

    def popups(self):
        """The viewable override-redirect top-level windows: menus and
        other popups, which no window manager frames."""
        found = []
        for w in self.root.query_tree().children:
            try:
                a = w.get_attributes()
            except error.XError:
                continue
            if a.override_redirect and a.map_state == X.IsViewable:
                found.append(w)
        return found


XK_SHIFT_L = 0xFFE1
XK_CONTROL_L = 0xFFE3
XK_TAB = 0xFF09
XK_RETURN = 0xFF0D
XK_BACKSPACE = 0xFF08

NORMAL_STATE = 1
ICONIC_STATE = 3

XK_KP_ENTER = 0xFF8D
XK_ESCAPE = 0xFF1B
XK_MENU = 0xFF67
XK_F9 = 0xFFC6
XK_F10 = 0xFFC7


# -- reference pictures ------------------------------------------------------

def read_ppm(path):
    try:
        return pictures.read_ppm(path)
    except ValueError as problem:
        raise Failure(str(problem))


def crop(w, pixels, cw, ch):
    return b"".join(pixels[r * w * 3:(r * w + cw) * 3] for r in range(ch))


def render_reference(binary, args, workdir):
    """The visible part of the bitmap `palvoran --render` draws for `args`."""
    fd, path = tempfile.mkstemp(suffix=".ppm", dir=workdir)
    os.close(fd)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    cmd = [binary, "--render", path] + list(args)
    run = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise Failure("%s failed (%d): %s" % (" ".join(cmd), run.returncode, run.stderr.strip()))
    w, h, pixels = read_ppm(path)
    os.unlink(path)
    if (w, h) != (BITMAP_W, BITMAP_H):
        raise Failure("rendered picture is %dx%d, not %dx%d" % (w, h, BITMAP_W, BITMAP_H))
    return crop(w, pixels, VISIBLE_W, VISIBLE_H)


def count_differences(a, b, w=VISIBLE_W):
    """Number of pixels that differ, and the first one as (column, row)."""
    if len(a) != len(b):
        raise ValueError("pictures of different sizes")
    rowbytes = w * 3
    count = 0
    first = None
    for start in range(0, len(a), rowbytes):
        ra, rb = a[start:start + rowbytes], b[start:start + rowbytes]
        if ra == rb:
            continue
        for c in range(w):
            if ra[c * 3:c * 3 + 3] != rb[c * 3:c * 3 + 3]:
                count += 1
                if first is None:
                    first = (c, start // rowbytes)
    return count, first


def write_ppm(path, w, h, rgb):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(rgb)


def wait_for_picture(screen, view, expected, timeout, what, evidence_dir=None):
    """Waits until the view shows `expected`; fails with the count of
    differing pixels of the last look if it never does."""
    deadline = time.monotonic() + timeout
    while True:
        shown = screen.grab_visible_picture(view)
        if shown == expected:
            print("%s: 0 of %d pixels differ" % (what, VISIBLE_W * VISIBLE_H))
            return
        if time.monotonic() > deadline:
            count, first = count_differences(shown, expected)
            if evidence_dir:
                stem = os.path.join(evidence_dir, what.replace(" ", "_"))
                write_ppm(stem + "-shown.ppm", VISIBLE_W, VISIBLE_H, shown)
                write_ppm(stem + "-expected.ppm", VISIBLE_W, VISIBLE_H, expected)
            raise Failure("%s: %d of %d pixels differ, the first at column %d, row %d"
                          % (what, count, VISIBLE_W * VISIBLE_H, first[0], first[1]))
        time.sleep(0.05)


def arguments():
    """The options every driving script takes; a script adds its own."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--evidence", help="where to leave pictures of a failure")
    return parser


def run(main):
    """Runs a script's main and turns its failure into one FAIL line and status 1."""
    try:
        sys.exit(main())
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        sys.exit(1)
    except error.XError as failure:
        # A window of the program went away under the test.
        print("FAIL: the program's windows are not as expected: %s" % failure, file=sys.stderr)
        sys.exit(1)
