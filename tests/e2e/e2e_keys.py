"""End-to-end: palvoran used from the keyboard on a real X server.

Started afresh, the control panel has its focus on "Start": Return draws
the picture `palvoran --render` draws, and after a change the keypad's
Enter does the same, and Ctrl+C in the view window puts that picture on
the clipboard, every pixel.  A field that is not being edited shows the start of
its text, so two long texts that differ only at their end look the same,
in the greyed upper y field and in a spin edit.  In the view window the
Menu key and Shift+F10 open one context menu each, which Escape closes;
after the control panel is closed F9 brings it back with the focus.  Last,
Tab from the lower y field reaches "Exit", and Return on it ends the
program; the calling stage checks that it ends with status 0.
"""

import os
import subprocess
import tempfile
import time

import xdrive as xd
from xdrive import pictures

WINDOW_WAIT_S = 20
PICTURE_WAIT_S = 10
FIELD_WAIT_S = 5



class Keys:
    def __init__(self, screen, binary, workdir, evidence):
        self.s = screen
        self.binary = binary
        self.workdir = workdir
        self.evidence = evidence
        self.panel = screen.wait_window(xd.PANEL_CAPTION, WINDOW_WAIT_S)
        self.view = screen.wait_window(xd.VIEW_CAPTION, WINDOW_WAIT_S)

    def at(self, point):
        x, y = self.s.origin(self.panel)
        return x + point[0], y + point[1]

    def picture(self, expected, what):
        xd.wait_for_picture(self.s, self.view, expected, PICTURE_WAIT_S, what, self.evidence)

    def no_reports(self, what):
        """Fails if an error report came up, after closing it, so that the
        failure is told and not a hang behind a modal box."""
        self.s.settle(self.panel, WINDOW_WAIT_S)
        open_now = self.s.poll_reports()
        if self.s.reports_seen == 0:
            return
        for wid in open_now:
            report = self.s.d.create_resource_object("window", wid)
            self.s.focus(report)
            self.s.key(xd.XK_RETURN)
        self.s.sync()
        raise xd.Failure("%s: %d error report(s) came up where none belongs"
                         % (what, self.s.reports_seen))

    def focus_panel(self):
        # No window manager runs: this gives the focus to the panel as one
        # does when its title bar is clicked, which leaves the panel's own
        # focus control where it was.
        self.s.focus(self.panel)
        self.s.wait_focus(self.panel, WINDOW_WAIT_S)

    def focus_view(self):
        self.s.focus(self.view)
        self.s.wait_focus(self.view, WINDOW_WAIT_S)

    def type_into(self, field, text, leave=(xd.XK_TAB,)):
        """Click into the field, select all, type, and leave it by `leave`
        (a keysym and its modifiers)."""
        self.s.click(*self.at(xd.centre(field)))
        self.s.sync()
        self.s.wait_focus(self.panel, WINDOW_WAIT_S)
        self.s.select_all()
        self.s.type_text(text)
        self.s.key(leave[0], modifiers=leave[1:])
        self.s.sync()

    # -- the checks --------------------------------------------------------

    def enter_presses_start(self):
        reference = {what: xd.render_reference(self.binary, opts, self.workdir)
                     for what, opts in [("design", []), ("x1 -2", ["--x1", "-2"])]}
        white = b"\xff" * (xd.VISIBLE_W * xd.VISIBLE_H * 3)
        xd.expect(len({white, reference["design"], reference["x1 -2"]}) == 3,
               "two steps of the test share one picture")
        self.picture(white, "before any key")

        self.focus_panel()
        self.s.key(xd.XK_RETURN)
        self.s.sync()
        self.picture(reference["design"], "Return on the focus at start-up")

        # Shift+Tab from the field brings the focus back to "Start" without
        # pressing it: the picture stays until the keypad's Enter.
        self.type_into("EditX1", "-2", leave=(xd.XK_TAB, xd.XK_SHIFT_L))
        self.s.settle(self.panel, WINDOW_WAIT_S)
        self.picture(reference["design"], "x1 = -2 typed, focus back on Start")
        self.s.key(xd.XK_KP_ENTER)
        self.s.sync()
        self.picture(reference["x1 -2"], "the keypad's Enter on Start")
        self.no_reports("Return and the keypad's Enter on Start")

    def copy_gives_the_picture(self):
        """Ctrl+C in the view window: the clipboard holds the whole bitmap,
        hidden column and row included, as --render draws it."""
        fd, path = tempfile.mkstemp(suffix=".ppm", dir=self.workdir)
        os.close(fd)
        run = subprocess.run([self.binary, "--render", path, "--x1", "-2"], capture_output=True, timeout=60,
                             env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        xd.expect(run.returncode == 0, "--render failed: %s" % run.stderr)
        expected = pictures.read_ppm(path)
        self.focus_view()
        self.s.key(ord("c"), modifiers=(xd.XK_CONTROL_L,))
        self.s.sync()
        deadline = time.time() + FIELD_WAIT_S
        while True:
            clip = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"],
                                  capture_output=True, timeout=20)
            if clip.returncode == 0 and clip.stdout or time.time() > deadline:
                break
            time.sleep(0.1)
        xd.expect(clip.returncode == 0 and clip.stdout,
               "no picture on the clipboard after Ctrl+C: %s" % clip.stderr.decode(errors="replace").strip())
        try:
            copied = pictures.decode_png(clip.stdout)
        except ValueError as problem:
            raise xd.Failure("the clipboard's PNG: %s" % problem)
        xd.expect(copied[:2] == expected[:2], "the clipboard holds %d x %d, not %d x %d" % (copied[:2] + expected[:2]))
        xd.expect(copied[2] == expected[2], "the clipboard's picture differs from --render's in %d pixels"
               % sum(copied[2][i:i + 3] != expected[2][i:i + 3] for i in range(0, len(expected[2]), 3)))
        print("Ctrl+C put the whole picture on the clipboard, every pixel as --render draws it")
        self.no_reports("Ctrl+C")

    def same_start_same_look(self, field, typed_into, texts, what):
        """Types each of `texts` into `typed_into` and leaves it; `field`
        must look the same for the first and the last (which differ only at
        their end) and different for the one in the middle (which differs at
        its start) and before."""
        before = self.s.grab_control(self.panel, field)
        looks = []
        for text in texts:
            self.type_into(typed_into, text)
            self.no_reports("%s left holding %s" % (typed_into, text))
            try:
                looks.append(self.s.wait_steady_control(
                    self.panel, field, looks[-1] if looks else before, FIELD_WAIT_S))
            except xd.Failure as failure:
                raise xd.Failure("%s: left holding %s, %s looks as before (%s)"
                                 % (what, text, field, failure))
        first, middle, last = looks
        xd.expect(first != before and middle != first,
               "%s: the field does not follow its text" % what)
        xd.expect(last == first,
               "%s: %s and %s look different, so more than the start of the text shows"
               % (what, texts[0], texts[2]))
        print("%s: %s and %s look the same, %s does not" % (what, texts[0], texts[2], texts[1]))

    def long_texts_show_their_start(self):
        # The derived upper y: about 1.01E+0040, 2.02E+0040, 1.01E+0041.
        self.same_start_same_look("EditY2", "EditX2", ["1e40", "2e40", "1e41"],
                                  "the upper y field after x2 = 1e40, 2e40, 1e41")
        # Too large for an angle: the text stays as typed when left.
        self.same_start_same_look("SpinEditAlfa", "SpinEditAlfa",
                                  ["99999999999", "88888888888", "99999999998"],
                                  "the horizontal angle left holding a long number")

    def menu_keys(self):
        self.focus_view()
        xd.expect(not self.s.popups(), "a popup is open before any menu key")
        for keysym, mods, name in [(xd.XK_MENU, (), "the Menu key"),
                                   (xd.XK_F10, (xd.XK_SHIFT_L,), "Shift+F10")]:
            self.s.key(keysym, modifiers=mods)
            self.s.sync()
            self.s.wait_until(lambda: self.s.popups(), WINDOW_WAIT_S,
                              "a popup after %s in the view window" % name)
            # Given the time, a second menu would be open by now.
            time.sleep(0.3)
            self.s.settle(self.view, WINDOW_WAIT_S)
            count = len(self.s.popups())
            xd.expect(count == 1, "%s opened %d popups, not one" % (name, count))
            self.s.key(xd.XK_ESCAPE)
            self.s.sync()
            self.s.wait_until(lambda: not self.s.popups(), WINDOW_WAIT_S,
                              "the menu closed by Escape after %s" % name)
            self.s.settle(self.view, WINDOW_WAIT_S)
            xd.expect(not self.s.popups(), "a popup is open again after Escape closed "
                   "the menu opened by %s" % name)
            print("%s opened one menu; Escape closed it" % name)
        self.no_reports("the context menu")

    def f9_brings_the_panel_back(self):
        self.s.request_close(self.panel)
        self.s.wait_until(lambda: not self.s.viewable(self.panel), WINDOW_WAIT_S,
                          "the control panel hidden by its close request")
        self.focus_view()
        self.s.key(xd.XK_F9)
        self.s.sync()
        # Looked up afresh: the closed window may have given way to another.
        self.s.wait_until(lambda: self.s.windows(xd.PANEL_CAPTION), WINDOW_WAIT_S,
                          "the control panel viewable again after F9 in the view window")
        self.panel = self.s.wait_window(xd.PANEL_CAPTION, WINDOW_WAIT_S)
        try:
            self.s.wait_focus(self.panel, WINDOW_WAIT_S)
        except xd.Failure as failure:
            raise xd.Failure("the control panel back after F9 without the focus (%s)" % failure)
        xd.expect(self.s.origin(self.panel) == (42, 86),
               "control panel back at %s, not at (42, 86)" % (self.s.origin(self.panel),))
        print("F9 in the view window brought the control panel back with the focus")

    def return_on_exit(self):
        # Tab from the lower y field reaches "Exit": the upper one, greyed,
        # is skipped.
        self.s.click(*self.at(xd.centre("EditY1")))
        self.s.sync()
        self.s.wait_focus(self.panel, WINDOW_WAIT_S)
        self.s.key(xd.XK_TAB)
        self.no_reports("before Exit")
        self.s.key(xd.XK_RETURN)
        self.s.sync()
        self.s.wait_until(lambda: not self.s.windows(xd.PANEL_CAPTION)
                          and not self.s.windows(xd.VIEW_CAPTION), WINDOW_WAIT_S,
                          "the program's windows gone after Return on Exit")
        print("Return on Exit closed the program's windows")


def main():
    parser = xd.arguments()
    args = parser.parse_args()

    screen = xd.Screen()
    keys = Keys(screen, args.binary, args.workdir, args.evidence)
    screen.watch_reports()

    keys.enter_presses_start()
    keys.copy_gives_the_picture()
    keys.long_texts_show_their_start()
    keys.menu_keys()
    keys.f9_brings_the_panel_back()
    keys.return_on_exit()
    return 0


if __name__ == "__main__":
    xd.run(main)
