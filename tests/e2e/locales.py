"""The windows' ways out, collected for a comparison between locales.

With the program running (in whatever locale the calling stage gave it),
"Start" draws the design picture; "Save Picture As..." writes it as SVG,
PDF and PNG, Ctrl+C puts it on the clipboard, and "Show Axes" draws the
axes figure over the view, whose labels hold numbers.  Each result is left
in --out for the stage to compare byte for byte with the C locale's.  Last,
"2,5" is typed into the horizontal angle: the spin edit takes the locale's
decimal separator, so the picture tells which separator the program's
locale has, and the result is left in --out as "separator".
"""

import os
import subprocess
import time

import xdrive as xd

WINDOW_WAIT_S = 20
PICTURE_WAIT_S = 10
FILE_WAIT_S = 10

XK_DOWN = 0xFF54



class Run:
    def __init__(self, screen, args):
        self.s = screen
        self.args = args
        self.panel = screen.wait_window(xd.PANEL_CAPTION, WINDOW_WAIT_S)
        self.view = screen.wait_window(xd.VIEW_CAPTION, WINDOW_WAIT_S)
        screen.watch_reports()

    def at(self, point):
        x, y = self.s.origin(self.panel)
        return x + point[0], y + point[1]

    def focus_view(self):
        self.s.focus(self.view)
        self.s.wait_focus(self.view, WINDOW_WAIT_S)

    def no_reports(self, what):
        self.s.settle(self.panel, WINDOW_WAIT_S)
        xd.expect(self.s.reports_seen == 0, "%s: an error report came up" % what)

    def save(self, name):
        """Ctrl+S in the view window, the whole name typed, Return."""
        path = os.path.join(self.args.out, name)
        self.focus_view()
        self.s.key(ord("s"), modifiers=(xd.XK_CONTROL_L,))
        self.s.sync()
        dialog = self.s.wait_window("Save Picture As", WINDOW_WAIT_S)
        self.s.settle(dialog, WINDOW_WAIT_S)
        self.s.focus(dialog)
        self.s.wait_focus(dialog, WINDOW_WAIT_S)
        self.s.select_all()
        self.s.type_text(path)
        self.s.key(xd.XK_RETURN)
        self.s.sync()
        self.s.wait_until(lambda: not self.s.windows("Save Picture As"), WINDOW_WAIT_S,
                          "the save dialog closed after Return")
        self.s.wait_until(lambda: os.path.exists(path), FILE_WAIT_S, "%s written" % name)
        self.no_reports("saving %s" % name)
        print("saved %s, %d bytes" % (name, os.path.getsize(path)))

    def copy(self):
        self.focus_view()
        self.s.key(ord("c"), modifiers=(xd.XK_CONTROL_L,))
        self.s.sync()
        deadline = time.monotonic() + FILE_WAIT_S
        while True:
            clip = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"],
                                  capture_output=True, timeout=20)
            if clip.returncode == 0 and clip.stdout or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        xd.expect(clip.returncode == 0 and clip.stdout, "no picture on the clipboard after Ctrl+C")
        with open(os.path.join(self.args.out, "clipboard.png"), "wb") as f:
            f.write(clip.stdout)
        print("copied the picture, %d bytes of PNG" % len(clip.stdout))

    def toggle_axes(self, shown):
        """The context menu from the keyboard: "Show Axes" is its fourth
        item.  Returns the view once the figure is `shown` or gone."""
        self.focus_view()
        self.s.key(xd.XK_MENU)
        self.s.sync()
        self.s.wait_until(lambda: self.s.popups(), WINDOW_WAIT_S, "the context menu")
        for _ in range(4):
            self.s.key(XK_DOWN)
        self.s.key(xd.XK_RETURN)
        self.s.sync()
        self.s.wait_until(lambda: not self.s.popups(), WINDOW_WAIT_S, "the menu closed")
        blue = b"\x00\x00\xff"
        deadline = time.monotonic() + PICTURE_WAIT_S
        while True:
            view = self.s.grab_visible_picture(self.view)
            if any(view[i:i + 3] == blue for i in range(0, len(view), 3)) == shown:
                break
            xd.expect(time.monotonic() < deadline,
                   "the axes figure %s the view after \"Show Axes\"" % ("not over" if shown else "still over"))
            time.sleep(0.1)
        # Drawn once: its pixels no longer change.
        time.sleep(0.3)
        return self.s.grab_visible_picture(self.view)

    def show_axes(self):
        shown = self.toggle_axes(True)
        xd.write_ppm(os.path.join(self.args.out, "axes.ppm"), xd.VISIBLE_W, xd.VISIBLE_H, shown)
        print("the axes figure shown over the view")
        self.toggle_axes(False)

    def separator(self, references):
        """Types 2,5 into the horizontal angle: with "," taken, the text is
        no whole number and the angle is read as 1; refused, it is 25."""
        self.s.click(*self.at(xd.centre("SpinEditAlfa")))
        self.s.sync()
        self.s.wait_focus(self.panel, WINDOW_WAIT_S)
        self.s.select_all()
        self.s.type_text("2,5")
        self.s.sync()
        deadline = time.monotonic() + PICTURE_WAIT_S
        while True:
            shown = self.s.grab_visible_picture(self.view)
            seen = [name for name, picture in references.items() if picture == shown]
            if seen or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        xd.expect(seen, "after 2,5 typed into the horizontal angle the view shows neither angle 1 nor 25")
        with open(os.path.join(self.args.out, "separator"), "w") as f:
            f.write(seen[0] + "\n")
        print("2,5 typed into the horizontal angle: %s" % seen[0])


def main():
    parser = xd.arguments()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    screen = xd.Screen()
    run = Run(screen, args)

    design = xd.render_reference(args.binary, [], args.workdir)
    references = {
        "comma taken": xd.render_reference(args.binary, ["--alfa", "1"], args.workdir),
        "comma refused": xd.render_reference(args.binary, ["--alfa", "25"], args.workdir),
    }
    screen.click(*run.at(xd.centre("Start")))
    screen.sync()
    xd.wait_for_picture(screen, run.view, design, PICTURE_WAIT_S, "Start", args.evidence)
    for name in ("picture.svg", "picture.pdf", "picture.png"):
        run.save(name)
    run.copy()
    run.show_axes()
    run.separator(references)
    run.no_reports("the whole run")
    screen.request_close(run.view)
    return 0


if __name__ == "__main__":
    xd.run(main)
