"""End-to-end: steering the view with the real wheel, keys and mouse on an
X server without a window manager.

Delete and Backspace edit the horizontal angle's text as in any field.  In
the view window the wheel zooms about the pointer, Ctrl+- and Ctrl++ about
the middle, Shift+drag and Shift+Right move the picture, and Home goes back
to the design inputs; after each step the view must show, pixel for pixel,
what `palvoran --render` draws for the world window worked out here from
the picture before it (the same double arithmetic, written independently).
Then the control panel, minimised on its own, must come back on F9.  Last
the view window is asked to close; the calling stage checks the status.
"""

import math
from fractions import Fraction

import xdrive as xd

WINDOW_WAIT_S = 20
PICTURE_WAIT_S = 10

WIDTH, HEIGHT = xd.BITMAP_W, xd.BITMAP_H
ZOOM = 1.25
PAN_STEP = 50

XK_HOME = 0xFF50
XK_END = 0xFF57
XK_RIGHT = 0xFF53
XK_DELETE = 0xFFFF
XK_MINUS = 0x2D
XK_PLUS = 0x2B
WHEEL_UP, WHEEL_DOWN = 4, 5


def rounded(q, bits):
    """The Fraction q rounded to `bits` significant bits, ties to even."""
    if q == 0:
        return q
    sign = -1 if q < 0 else 1
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2) ** e > a:
        e -= 1
    while Fraction(2) ** (e + 1) <= a:
        e += 1
    scale = Fraction(2) ** (bits - 1 - e)
    m = a * scale
    whole = math.floor(m)
    rest = m - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return sign * Fraction(whole) / scale


def upper_y(x1, x2, y1):
    """The upper limit the drawing derives: height * (x2 - x1) / width + y1
    in 64-bit significands, stored as a double."""
    t = rounded(Fraction(x2) - Fraction(x1), 64)
    t = rounded(HEIGHT * t, 64)
    t = rounded(t / WIDTH, 64)
    t = rounded(t + Fraction(y1), 64)
    return float(rounded(t, 53))


def zoomed(window, notches, column, row):
    x1, x2, y1 = window
    y2 = upper_y(x1, x2, y1)
    x = x1 + column * ((x2 - x1) / WIDTH)
    y = y2 - row * ((y2 - y1) / HEIGHT)
    power = ZOOM ** abs(notches)

    def scaled(d):
        return d / power if notches >= 0 else d * power
    return (x - scaled(x - x1), x + scaled(x2 - x), y - scaled(y - y1))


def panned(window, dx, dy):
    x1, x2, y1 = window
    y2 = upper_y(x1, x2, y1)
    shift_x = dx * ((x2 - x1) / WIDTH)
    shift_y = dy * ((y2 - y1) / HEIGHT)
    return (x1 - shift_x, x2 - shift_x, y1 + shift_y)


def window_options(window):
    # Seventeen digits: the field reads each back as the same double.
    return ["--x1=%.17g" % window[0], "--x2=%.17g" % window[1], "--y1=%.17g" % window[2]]


def main():
    args = xd.arguments().parse_args()
    screen = xd.Screen()
    panel = screen.wait_window(xd.PANEL_CAPTION, WINDOW_WAIT_S)
    view = screen.wait_window(xd.VIEW_CAPTION, WINDOW_WAIT_S)
    screen.watch_reports()

    panel_at = screen.origin(panel)
    view_at = screen.origin(view)

    def at(point):
        return panel_at[0] + point[0], panel_at[1] + point[1]

    def on_picture(column, row):
        return (view_at[0] + xd.IMAGE_OFFSET[0] + column, view_at[1] + xd.IMAGE_OFFSET[1] + row)

    def expect_render(options, what):
        reference = xd.render_reference(args.binary, options, args.workdir)
        xd.wait_for_picture(screen, view, reference, PICTURE_WAIT_S, what, args.evidence)

    screen.click(*at(xd.centre("Start")))
    screen.sync()
    expect_render([], "Start with the design inputs")

    # Delete and Backspace in the horizontal angle's field, the text read as
    # typed each time.
    screen.click(*at(xd.centre("SpinEditAlfa")))
    screen.sync()
    screen.wait_focus(panel, WINDOW_WAIT_S)
    screen.select_all()
    screen.type_text("35")
    screen.key(XK_HOME)
    screen.key(XK_DELETE)
    screen.sync()
    expect_render(["--alfa", "5"], "Home, Delete in the horizontal angle 35")
    screen.select_all()
    screen.key(XK_DELETE)
    screen.type_text("42")
    screen.key(XK_END)
    screen.key(xd.XK_BACKSPACE)
    screen.sync()
    expect_render(["--alfa", "4"], "all, Delete, 42, End, Backspace in the horizontal angle")
    screen.key(xd.XK_TAB)
    angles = ["--alfa", "4"]

    # The view window takes the keyboard when it is clicked.
    screen.click(*on_picture(250, 250))
    screen.sync()
    screen.wait_focus(view, WINDOW_WAIT_S)

    window = (-1.0, 1.0, -1.0)
    steps = [
        ("the wheel forward at column 100, row 150",
         lambda: (screen.move(*on_picture(100, 150)), screen.press(WHEEL_UP), screen.release(WHEEL_UP)),
         lambda w: zoomed(w, 1, 100, 150)),
        ("the wheel back twice at column 400, row 60",
         lambda: (screen.move(*on_picture(400, 60)), screen.press(WHEEL_DOWN), screen.release(WHEEL_DOWN),
                  screen.press(WHEEL_DOWN), screen.release(WHEEL_DOWN)),
         # Each notch as it comes, a step of its own.
         lambda w: zoomed(zoomed(w, -1, 400, 60), -1, 400, 60)),
        ("Ctrl+-", lambda: screen.key(XK_MINUS, modifiers=(xd.XK_CONTROL_L,)),
         lambda w: zoomed(w, -1, WIDTH / 2, HEIGHT / 2)),
        ("Ctrl++", lambda: screen.key(XK_PLUS, modifiers=(xd.XK_CONTROL_L,)),
         lambda w: zoomed(w, 1, WIDTH / 2, HEIGHT / 2)),
        ("Shift+drag by 30, -20",
         lambda: (screen.move(*on_picture(200, 200)), screen.key_down(xd.XK_SHIFT_L), screen.press(1),
                  screen.move(*on_picture(230, 180)), screen.release(1), screen.key_up(xd.XK_SHIFT_L)),
         lambda w: panned(w, 30, -20)),
        ("Shift+Right", lambda: screen.key(XK_RIGHT, modifiers=(xd.XK_SHIFT_L,)),
         lambda w: panned(w, PAN_STEP, 0)),
    ]
    for what, act, step in steps:
        window = step(window)
        act()
        screen.sync()
        expect_render(window_options(window) + angles, what)

    screen.key(XK_HOME)
    screen.sync()
    expect_render([], "Home: the design inputs again")
    screen.settle(panel, WINDOW_WAIT_S)
    xd.expect(screen.reports_seen == 0, "%d error report(s) came up" % screen.reports_seen)

    # The panel minimised on its own (done here as a window manager would
    # do it) comes back on F9 in the view window.
    screen.act_as_wm_iconify(panel)
    screen.wait_until(lambda: not screen.viewable(panel), WINDOW_WAIT_S, "the control panel minimised")
    screen.focus(view)
    screen.key(xd.XK_F9)
    screen.sync()
    screen.wait_until(lambda: screen.viewable(panel), WINDOW_WAIT_S,
                      "the minimised control panel back after F9")
    print("F9 brought back the control panel minimised on its own")

    screen.request_close(view)
    print("asked the view window to close")
    return 0


if __name__ == "__main__":
    xd.run(main)
