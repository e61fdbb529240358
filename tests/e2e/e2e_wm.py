"""End-to-end under a real window manager (openbox), which frames the
windows with title bars and acts on minimise, restore and close requests.

Checks the outer corners of both windows and the control panel's outer
size through their frames, the view window's client area, the captions on
the title bars, the picture after "Start" against
`palvoran --render`, the view after an error report against the bitmap,
that minimising the view window takes the control panel along by the
program's own doing and that restoring brings both back where they were,
that F9 brings back the panel minimised on its own, restored and active,
that closing the panel only hides it, and last asks the window manager to
close the view window; the calling stage checks that the process then ends
with status 0.
"""


import xdrive as xd

WINDOW_WAIT_S = 20
PICTURE_WAIT_S = 10
CORNER_WAIT_S = 3

PANEL_CORNER = (42, 86)
VIEW_CORNER = (350, 90)
# The panel's design gives its outer size; the view's client area is set
# after its design.
PANEL_OUTER_SIZE = (306, 140)
VIEW_CLIENT_SIZE = (500, 505)



def open_reports(screen):
    # Under a window manager a report is mapped inside a frame, out of sight
    # of the root's events: look for it in the window tree.
    return screen.windows(xd.REPORT_CAPTION)


def check_geometry(screen, panel, view, when):
    """Both outer corners, the panel's outer size and the view's client size."""
    def right():
        return (screen.outer_origin(panel) == PANEL_CORNER
                and screen.outer_origin(view) == VIEW_CORNER
                and screen.outer_size(panel) == PANEL_OUTER_SIZE
                and screen.size(view) == VIEW_CLIENT_SIZE)

    # A window just framed or shown again may still be on its way (the
    # panel takes its outer size only once it knows its frame); give it a
    # moment before the findings are taken.
    try:
        screen.wait_until(right, CORNER_WAIT_S, when)
    except xd.Failure:
        pass
    for name, window, corner in (("control panel", panel, PANEL_CORNER),
                                 ("view window", view, VIEW_CORNER)):
        outer = screen.outer_origin(window)
        xd.expect(outer == corner, "%s: the %s's outer corner is at %s, not at %s"
               % (when, name, outer, corner))
        # The frame extents the window manager publishes say the same.
        extents = screen.frame_extents(window)
        client = screen.origin(window)
        xd.expect(extents is not None, "%s: the %s has no frame extents" % (when, name))
        xd.expect((client[0] - extents[0], client[1] - extents[2]) == corner,
               "%s: the %s's client area at %s with frame extents %s"
               % (when, name, client, extents))
    outer = screen.outer_size(panel)
    xd.expect(outer == PANEL_OUTER_SIZE, "%s: the control panel's outer size is %s x %s, not %s x %s"
           % ((when,) + outer + PANEL_OUTER_SIZE))
    left, right_, top, bottom = screen.frame_extents(panel)
    client = screen.size(panel)
    xd.expect((client[0] + left + right_, client[1] + top + bottom) == PANEL_OUTER_SIZE,
           "%s: the control panel's client area %s with frame extents %s is not %s x %s outside"
           % ((when, client, (left, right_, top, bottom)) + PANEL_OUTER_SIZE))
    xd.expect(screen.size(view) == VIEW_CLIENT_SIZE,
           "%s: the view window's client area is %s, not %s x %s"
           % ((when, screen.size(view)) + VIEW_CLIENT_SIZE))
    print("%s: outer corners at %s and %s, the panel %s x %s outside, the view %s x %s inside"
          % ((when, PANEL_CORNER, VIEW_CORNER) + PANEL_OUTER_SIZE + VIEW_CLIENT_SIZE))


def main():
    parser = xd.arguments()
    args = parser.parse_args()

    screen = xd.Screen()
    try:
        return drive(screen, args)
    except xd.Failure:
        # What a person would have seen, for the one who looks into it.
        if args.evidence:
            root = screen.root.get_geometry()
            xd.write_ppm("%s/screen.ppm" % args.evidence, root.width, root.height,
                         screen.grab_rgb(0, 0, root.width, root.height))
        raise


def drive(screen, args):
    print("window manager: %s" % screen.wait_wm(WINDOW_WAIT_S))
    panel = screen.wait_window(xd.PANEL_CAPTION, WINDOW_WAIT_S)
    view = screen.wait_window(xd.VIEW_CAPTION, WINDOW_WAIT_S)
    screen.watch_reports()
    for window in (panel, view):
        screen.wait_until(lambda: screen.frame(window).id != window.id
                          and screen.wm_state(window) == xd.NORMAL_STATE
                          and screen.frame_extents(window) is not None,
                          WINDOW_WAIT_S, "%r framed by the window manager" % screen.caption(window))
    screen.settle(panel, WINDOW_WAIT_S)

    check_geometry(screen, panel, view, "at start")
    for window, caption in ((panel, xd.PANEL_CAPTION), (view, xd.VIEW_CAPTION)):
        shown = screen.visible_name(window)
        xd.expect(shown == caption, "the title bar shows %r, not %r" % (shown, caption))
        left, right, top, bottom = screen.frame_extents(window)
        xd.expect(top > bottom and top >= 10, "%r has no title bar (frame %s)"
               % (caption, (left, right, top, bottom)))
    print("title bars: %r and %r" % (xd.PANEL_CAPTION, xd.VIEW_CAPTION))

    design = xd.render_reference(args.binary, [], args.workdir)
    white = b"\xff" * (xd.VISIBLE_W * xd.VISIBLE_H * 3)
    xd.expect(design != white, "the design picture is white")

    panel_at = screen.origin(panel)

    def at(point):
        return panel_at[0] + point[0], panel_at[1] + point[1]

    def click(point):
        screen.click(*at(point))
        screen.wm_roundtrip()

    def type_into(field, text):
        click(xd.centre(field))
        screen.wait_focus(panel, WINDOW_WAIT_S)
        screen.select_all()
        screen.type_text(text)
        screen.key(xd.XK_TAB)

    click(xd.centre("Start"))
    xd.wait_for_picture(screen, view, design, PICTURE_WAIT_S,
                        "Start under the window manager", args.evidence)

    # x1 = x2: the report; once it is closed the view shows the cleared bitmap.
    type_into("EditX1", "1")
    click(xd.centre("Start"))
    screen.wait_until(lambda: len(open_reports(screen)) == 1, PICTURE_WAIT_S,
                      "one error report open after x1 = x2 and Start")
    report = open_reports(screen)[0]
    screen.wait_focus(report, WINDOW_WAIT_S)
    screen.key(xd.XK_RETURN)
    screen.sync()
    screen.wait_until(lambda: not open_reports(screen), PICTURE_WAIT_S,
                      "the error report closed by Enter")
    xd.wait_for_picture(screen, view, white, PICTURE_WAIT_S,
                        "the view after the report is closed", args.evidence)

    # Minimise the view window: the window manager iconifies it; the panel
    # goes because the program withdraws it, not because the window manager
    # iconifies it too.
    screen.request_iconify(view)
    screen.wait_until(lambda: not screen.viewable(view)
                      and screen.wm_state(view) == xd.ICONIC_STATE,
                      WINDOW_WAIT_S, "the view window minimised")
    screen.wait_until(lambda: not screen.viewable(panel), WINDOW_WAIT_S,
                      "the control panel gone with the view window")
    screen.wait_until(lambda: screen.wm_state(panel) in (None, 0), WINDOW_WAIT_S,
                      "the control panel withdrawn by the program")
    print("minimising the view window took the control panel along")

    screen.request_activate(view)
    screen.wait_until(lambda: all(screen.viewable(w) and screen.wm_state(w) == xd.NORMAL_STATE
                                  and screen.frame(w).id != w.id for w in (panel, view)),
                      WINDOW_WAIT_S, "both windows back after restoring the view window")
    screen.settle(panel, WINDOW_WAIT_S)
    check_geometry(screen, panel, view, "after restore")
    xd.wait_for_picture(screen, view, white, PICTURE_WAIT_S,
                        "the view after minimise and restore", args.evidence)

    panel_at = screen.origin(panel)
    type_into("EditX1", "-1")
    click(xd.centre("Start"))
    xd.wait_for_picture(screen, view, design, PICTURE_WAIT_S,
                        "Start after restore", args.evidence)

    # The panel minimised on its own comes back on F9 in the view window,
    # restored and with the focus.
    screen.request_iconify(panel)
    screen.wait_until(lambda: not screen.viewable(panel) and screen.wm_state(panel) == xd.ICONIC_STATE,
                      WINDOW_WAIT_S, "the control panel minimised on its own")
    view_at = screen.origin(view)
    screen.click(view_at[0] + 250, view_at[1] + 250)
    screen.wm_roundtrip()
    screen.wait_focus(view, WINDOW_WAIT_S)
    screen.key(xd.XK_F9)
    screen.sync()
    screen.wait_until(lambda: screen.viewable(panel) and screen.wm_state(panel) == xd.NORMAL_STATE,
                      WINDOW_WAIT_S, "the minimised control panel back after F9")
    screen.wait_focus(panel, WINDOW_WAIT_S)
    print("F9 brought back the control panel minimised on its own, with the focus")

    # The panel's close box only hides it; the program goes on.
    screen.request_wm_close(panel)
    screen.wait_until(lambda: not screen.viewable(panel), WINDOW_WAIT_S,
                      "the control panel hidden by its close box")
    screen.settle(view, WINDOW_WAIT_S)
    xd.expect(screen.viewable(view), "the view window went with the control panel")
    print("closing the control panel hid it; the view window stays")
    xd.expect(not open_reports(screen), "an error report came up")

    screen.request_wm_close(view)
    print("asked the window manager to close the view window")
    return 0


if __name__ == "__main__":
    xd.run(main)
