"""The windows short of a resource: one session for each limit given.

Each session starts palvoran under prlimit (--as=MB or --nofile=N) on the X
server and, as far as the windows come up, presses "Start" and waits for the
picture `--render` draws, saves it with Ctrl+S through the save dialog (the
file must be the bytes `--render` writes), with --report makes an empty x
range and closes the error report that "Start" then brings up, and asks the
view window to close.  A session has one of two good outcomes: the whole of
it with status 0 and nothing on standard error ("works"), or at any point
status 1 with exactly the line "palvoran: out of memory" ("out of memory";
an "Out of memory." report on the way is closed with Enter, as a person
would).  Anything else is a failure: another status or message, a signal,
or a step that neither completes nor ends the program within 10 s.
"""

import os
import subprocess
import sys
import time

from Xlib import error

import xdrive as xd

# How long any step may take before it counts as a hang.
HANG_S = 10
OOM_LINE = "palvoran: out of memory\n"
SAVE_CAPTION = "Save Picture As"
# The design's x range starts here; the same value as its end makes it empty.
X1_DESIGN = "-1"


class Ended(Exception):
    """The program ended during the session."""


class Session:
    def __init__(self, screen, args, limit):
        self.screen = screen
        self.args = args
        self.saved = os.path.join(args.workdir, "saved.png")
        self.err = os.path.join(args.workdir, "stderr")
        if os.path.exists(self.saved):
            os.unlink(self.saved)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        with open(self.err, "wb") as err:
            self.proc = subprocess.Popen(["prlimit", limit, "--", args.binary],
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=err, env=env)
        self.started = time.monotonic()
        self.oom_report = False

    def stderr(self):
        with open(self.err, encoding="utf-8", errors="replace") as f:
            return f.read()

    def check(self):
        """Raises Ended once the program has ended; closes an "Out of
        memory." report as a person would."""
        if self.proc.poll() is not None:
            raise Ended()
        for w in self.screen.windows(xd.REPORT_CAPTION):
            if not self.expecting_report:
                self.oom_report = True
                self.screen.focus(w)
                self.screen.key(xd.XK_RETURN)
                self.screen.sync()

    expecting_report = False

    def wait(self, predicate, what):
        deadline = time.monotonic() + HANG_S
        while True:
            self.check()
            try:
                found = predicate()
                if found:
                    return found
            except error.XError:
                pass
            if time.monotonic() > deadline:
                raise xd.Failure("%s: neither done nor ended within %d s" % (what, HANG_S))
            time.sleep(0.05)

    def one(self, caption):
        found = self.screen.windows(caption)
        return found[0] if len(found) == 1 else None

    def run(self, reference_rgb, reference_png):
        s = self.screen
        panel, view = self.wait(lambda: (self.one(xd.PANEL_CAPTION), self.one(xd.VIEW_CAPTION))
                                if self.one(xd.PANEL_CAPTION) and self.one(xd.VIEW_CAPTION) else None,
                                "the windows coming up")
        panel_at = s.origin(panel)

        def at(point):
            return panel_at[0] + point[0], panel_at[1] + point[1]

        s.click(*at(xd.centre("Start")))
        s.sync()
        self.wait(lambda: s.grab_visible_picture(view) == reference_rgb, "the picture after Start")

        s.focus(view)
        s.sync()
        self.wait(lambda: s.has_focus(view), "the view window taking the focus")
        s.key(ord("s"), modifiers=(xd.XK_CONTROL_L,))
        s.sync()
        dialog = self.wait(lambda: self.one(SAVE_CAPTION), "the save dialog")
        s.focus(dialog)
        s.sync()
        self.wait(lambda: s.has_focus(dialog), "the save dialog taking the focus")
        s.type_text(self.saved)
        s.key(xd.XK_RETURN)
        s.sync()
        self.wait(lambda: not self.one(SAVE_CAPTION) and os.path.exists(self.saved)
                  and open(self.saved, "rb").read() == reference_png, "the saved file")

        if self.args.report:
            # x2 = x1: "Start" reports the empty range in a box.
            for field in ("EditX2",):
                s.click(*at(xd.centre(field)))
                s.sync()
                self.wait(lambda: s.has_focus(panel), "the panel taking the focus")
                s.select_all()
                s.type_text(X1_DESIGN)
                s.key(xd.XK_TAB)
            self.expecting_report = True
            s.click(*at(xd.centre("Start")))
            s.sync()
            report = self.wait(lambda: self.one(xd.REPORT_CAPTION), "the error report")
            s.focus(report)
            s.sync()
            self.wait(lambda: s.has_focus(report), "the report taking the focus")
            s.key(xd.XK_RETURN)
            s.sync()
            self.wait(lambda: not self.one(xd.REPORT_CAPTION), "the report closing")
            self.expecting_report = False

        s.request_close(view)
        self.wait(lambda: False, "the end after closing the view window")

    def outcome(self, reference_rgb, reference_png):
        """("works" | "out of memory" | "FAILED", what happened)."""
        problem = None
        try:
            self.run(reference_rgb, reference_png)
        except Ended:
            pass
        except xd.Failure as failure:
            problem = str(failure)
        except error.XError as failure:
            # A window went away between two requests about it: the program
            # ending does that; it must then have ended by the deadline.
            try:
                self.proc.wait(timeout=HANG_S)
            except subprocess.TimeoutExpired:
                problem = "a window went away, the program did not end: %s" % failure
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
            status = self.proc.wait()
        seconds = time.monotonic() - self.started
        err = self.stderr()
        if problem:
            return "FAILED", "%s (status %d, stderr %r)" % (problem, status, err[:300])
        if status == 0 and err == "":
            return "works", "%.1f s" % seconds
        if status == 1 and err == OOM_LINE:
            how = "after the \"Out of memory.\" report" if self.oom_report else "at once"
            return "out of memory", "%s, %.1f s" % (how, seconds)
        return "FAILED", "status %d, stderr %r" % (status, err[:300])


def main():
    parser = xd.arguments()
    parser.add_argument("--report", action="store_true",
                        help="also bring up an error report and close it")
    parser.add_argument("limits", nargs="+", help="prlimit options, such as --as=104857600")
    args = parser.parse_args()

    reference_rgb = xd.render_reference(args.binary, [], args.workdir)
    reference_path = os.path.join(args.workdir, "reference.png")
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    subprocess.run([args.binary, "--render", reference_path], env=env, check=True, timeout=60)
    with open(reference_path, "rb") as f:
        reference_png = f.read()

    screen = xd.Screen()
    counts = {}
    for limit in args.limits:
        verdict, detail = Session(screen, args, limit).outcome(reference_rgb, reference_png)
        counts[verdict] = counts.get(verdict, 0) + 1
        print("%s: %s (%s)" % (limit, verdict, detail), flush=True)
        # Nothing of a session may be left on the screen for the next.
        deadline = time.monotonic() + HANG_S
        while True:
            try:
                if not any(screen.windows(c) for c in (xd.PANEL_CAPTION, xd.VIEW_CAPTION, xd.REPORT_CAPTION)):
                    break
            except error.XError:
                pass  # one going away as it was looked at
            if time.monotonic() > deadline:
                raise xd.Failure("windows left on the screen after %s" % limit)
            time.sleep(0.05)
    print(", ".join("%d %s" % (n, v) for v, n in sorted(counts.items())))
    return 1 if "FAILED" in counts else 0


if __name__ == "__main__":
    xd.run(main)
