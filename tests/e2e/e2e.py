"""End-to-end: a person's first minutes with palvoran on a real X server.

Waits for both windows, checks where they are, presses "Start", changes the
left x limit and the horizontal angle, and after each step compares what the
view window shows, pixel for pixel, with what `palvoran --render` draws for
the same inputs.  Then an empty x range must bring up one error report that
Enter closes, and the view must show the bitmap as the failed drawing left
it (white); "Start" then draws again.  120 typed into the horizontal angle
shows the picture `--render --alfa 120` draws while the field is not yet
left, and leaving it brings the text to 89 and the picture with it.
Minimising the view window (done here as a window manager would do it)
takes the control panel along and restoring brings it back.  Last it asks
the view window to close, as a window manager does; the calling stage
checks that the process then ends with status 0.
"""

import time

import xdrive as xd

# How long the program may take to show a window or a picture.
WINDOW_WAIT_S = 20
PICTURE_WAIT_S = 10



def type_into(screen, panel, at, field, text):
    """Click into the field, select all, type, Tab."""
    screen.click(*at(xd.centre(field)))
    screen.sync()
    # Keys sent before the program has taken the focus would reach a
    # window it does not yet count as active.
    screen.wait_focus(panel, WINDOW_WAIT_S)
    screen.select_all()
    screen.type_text(text)
    screen.key(xd.XK_TAB)


def type_without_leaving(screen, panel, at, field, text):
    """Click into the field, select all and type, leaving the focus there."""
    screen.click(*at(xd.centre(field)))
    screen.sync()
    screen.wait_focus(panel, WINDOW_WAIT_S)
    screen.select_all()
    screen.type_text(text)
    screen.sync()


def main():
    parser = xd.arguments()
    args = parser.parse_args()

    screen = xd.Screen()
    panel = screen.wait_window(xd.PANEL_CAPTION, WINDOW_WAIT_S)
    view = screen.wait_window(xd.VIEW_CAPTION, WINDOW_WAIT_S)
    screen.watch_reports()

    # Without a window manager the outer position is the client position.
    xd.expect(screen.origin(panel) == (42, 86),
           "control panel at %s, not at (42, 86)" % (screen.origin(panel),))
    xd.expect(screen.origin(view) == (350, 90),
           "view window at %s, not at (350, 90)" % (screen.origin(view),))
    xd.expect(screen.size(view) == (500, 505),
           "view window's client area is %s, not 500 x 505" % (screen.size(view),))

    # References first: each step must change the picture, or a step that
    # did nothing could pass for one that worked.
    steps = [
        ("design inputs", []),
        ("x1 -2", ["--x1", "-2"]),
        ("x1 -2 alfa 25", ["--x1", "-2", "--alfa", "25"]),
        ("x1 -2 x2 2 alfa 25", ["--x1", "-2", "--x2", "2", "--alfa", "25"]),
        # What --render draws for a spin text: the text as typed, not left.
        ("alfa 120 typed", ["--x1", "-2", "--x2", "2", "--alfa", "120"]),
        ("alfa 89 on leaving", ["--x1", "-2", "--x2", "2", "--alfa", "89"]),
    ]
    reference = {what: xd.render_reference(args.binary, opts, args.workdir) for what, opts in steps}
    white = b"\xff" * (xd.VISIBLE_W * xd.VISIBLE_H * 3)
    pictures = [white] + list(reference.values())
    for i in range(len(pictures)):
        for j in range(i + 1, len(pictures)):
            xd.expect(pictures[i] != pictures[j], "two steps of the test share one picture")

    # Nothing is drawn before "Start": the image is white.
    xd.wait_for_picture(screen, view, white, PICTURE_WAIT_S, "before Start", args.evidence)

    panel_at = screen.origin(panel)

    def at(point):
        return panel_at[0] + point[0], panel_at[1] + point[1]

    screen.click(*at(xd.centre("Start")))
    screen.sync()
    xd.wait_for_picture(screen, view, reference["design inputs"], PICTURE_WAIT_S,
                        "Start with the design inputs", args.evidence)

    type_into(screen, panel, at, "EditX1", "-2")
    screen.click(*at(xd.centre("Start")))
    screen.sync()
    xd.wait_for_picture(screen, view, reference["x1 -2"], PICTURE_WAIT_S,
                        "Start with x1 = -2", args.evidence)

    screen.click(*at(xd.spin_arrow_point("SpinEditAlfa", up=True)))
    screen.sync()
    xd.wait_for_picture(screen, view, reference["x1 -2 alfa 25"], PICTURE_WAIT_S,
                        "up arrow of the horizontal angle", args.evidence)

    # One step of 5, not a repeat: the picture stays at 25 a while later.
    time.sleep(1.0)
    xd.wait_for_picture(screen, view, reference["x1 -2 alfa 25"], 0,
                        "one second after the up arrow", args.evidence)

    screen.settle(panel, WINDOW_WAIT_S)
    xd.expect(screen.reports_seen == 0,
           "%d error report(s) came up for valid inputs" % screen.reports_seen)

    # An empty x range: "Start" reports the division by zero in one modal
    # box captioned with the program's name, and Enter closes it.
    type_into(screen, panel, at, "EditX2", "-2")
    screen.click(*at(xd.centre("Start")))
    screen.sync()
    open_reports = screen.wait_reports(panel, 1, PICTURE_WAIT_S)
    # Given the time to come up, a second one would be open by now.
    time.sleep(0.5)
    screen.settle(panel, WINDOW_WAIT_S)
    xd.expect(screen.poll_reports() == open_reports and screen.reports_seen == 1,
           "x1 = x2 then Start: %d report(s) seen, not one" % screen.reports_seen)
    report = screen.d.create_resource_object("window", next(iter(open_reports)))
    screen.wait_focus(report, WINDOW_WAIT_S)
    screen.key(xd.XK_RETURN)
    screen.sync()
    screen.wait_reports(panel, 0, PICTURE_WAIT_S)
    print("x1 = x2 then Start: one report, closed by Enter")
    # The drawing cleared the bitmap before it failed: the screen shows
    # that, as a saved file and --render would, not the last picture.
    xd.wait_for_picture(screen, view, white, PICTURE_WAIT_S,
                        "the view after the report is closed", args.evidence)

    # The program goes on as before.
    type_into(screen, panel, at, "EditX2", "2")
    screen.click(*at(xd.centre("Start")))
    screen.sync()
    xd.wait_for_picture(screen, view, reference["x1 -2 x2 2 alfa 25"], PICTURE_WAIT_S,
                        "Start with x2 = 2 after the report", args.evidence)
    screen.settle(panel, WINDOW_WAIT_S)
    xd.expect(screen.reports_seen == 1, "a further report came up")

    # A spin text is drawn as typed while the field keeps the focus, which
    # is what --render models; leaving brings it into range and redraws.
    type_without_leaving(screen, panel, at, "SpinEditAlfa", "120")
    xd.wait_for_picture(screen, view, reference["alfa 120 typed"], PICTURE_WAIT_S,
                        "120 typed into the horizontal angle, not left", args.evidence)
    screen.key(xd.XK_TAB)
    screen.sync()
    xd.wait_for_picture(screen, view, reference["alfa 89 on leaving"], PICTURE_WAIT_S,
                        "the horizontal angle left at 120", args.evidence)

    # Minimising the view window takes the panel along, by the program's
    # own doing: no window manager runs here, so this test does what one
    # does to the view window and nothing to the panel.
    screen.act_as_wm_iconify(view)
    screen.wait_until(lambda: not screen.viewable(panel), WINDOW_WAIT_S,
                      "the control panel gone with the minimised view window")
    screen.act_as_wm_restore(view)
    screen.wait_until(lambda: screen.viewable(panel) and screen.viewable(view), WINDOW_WAIT_S,
                      "both windows back after the view window is restored")
    xd.expect(screen.origin(panel) == (42, 86),
           "control panel back at %s, not at (42, 86)" % (screen.origin(panel),))
    xd.wait_for_picture(screen, view, reference["alfa 89 on leaving"], PICTURE_WAIT_S,
                        "the view after minimise and restore", args.evidence)
    print("minimising the view window took the panel along; restoring brought both back")
    screen.settle(panel, WINDOW_WAIT_S)
    xd.expect(screen.reports_seen == 1, "a further report came up")

    screen.request_close(view)
    print("asked the view window to close")
    return 0


if __name__ == "__main__":
    xd.run(main)
