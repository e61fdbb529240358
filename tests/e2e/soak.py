"""Soak: thousands of random inputs to palvoran on a real X server.

Random text into the edit fields and the spin edits, Tab, Start, clicks on
the spin arrows, arrows held down, keys and drags; every error report is
dismissed with Escape.  After each action the program must answer a ping
(it has not hung) and at most one report may be open.  The program's
resident memory must not grow by more than 1 MB from the 5,000th action to
the end (each reading the median over a thousand actions), and the run must
show enough error reports for that to say something about them.  At the end
the design inputs are typed back and "Start" must draw exactly what
`palvoran --render` draws for them.
"""

import collections
import random
import statistics
import sys
import time

import xdrive as xd
from xdrive import Failure

ANSWER_S = 20          # the longest the program may take to handle one action
REPORT_CLOSE_S = 5     # a report must be gone this long after Enter
SETTLED_AT = 5000      # memory is judged from this action on, once caches have filled
RSS_WINDOW = 1000      # actions whose readings give one median
RSS_LIMIT_KB = 1024    # growth allowed from SETTLED_AT to the end
TREND_EVERY = 100      # actions between the readings the growth rate is fitted to

FIELDS = ["EditX1", "EditX2", "EditY1", "SpinEditAlfa", "SpinEditBeta"]
SPINS = ["SpinEditAlfa", "SpinEditBeta"]
# Parts of the panel that take no input: labels, the disabled edit, bare panel.
INERT = [(7, 7, 64, 20), (167, 7, 39, 20), (7, 33, 93, 20), (239, 59, 39, 21), (10, 95, 150, 15)]
TEXT_CHARS = "0123456789+-.eE abcxyz,"


def random_text(rng):
    """Mostly numbers a person might try, with the odd bad one among them."""
    kind = rng.random()
    if kind < 0.30:
        return str(rng.randint(-3, 3))
    if kind < 0.45:
        return "%s%d.%d" % (rng.choice(["", "-", "+"]), rng.randint(0, 5), rng.randint(0, 99))
    if kind < 0.55:
        return str(rng.randint(0, 120))
    if kind < 0.62:
        # Exponents: tiny, huge (overflow) and ordinary.
        return "%s%de%s%d" % (rng.choice(["", "-"]), rng.randint(1, 9), rng.choice(["", "-", "+"]),
                             rng.choice([1, 2, 5, 30, 300, 400, 5000]))
    if kind < 0.70:
        return "".join(rng.choice("abcxyzE") for _ in range(rng.randint(1, 6)))
    if kind < 0.80:
        return "".join(rng.choice(TEXT_CHARS) for _ in range(rng.randint(1, 8)))
    if kind < 0.87:
        return "".join(rng.choice(TEXT_CHARS) for _ in range(rng.randint(30, 80)))
    if kind < 0.93:
        return ""
    return rng.choice([".", "-", "+", "e", "1e", "1e5x", "2.5x", "1,5", " -1", "0", "-0", "1e-400"])


def point_in(rng, left, top, w, h, inset=3):
    return rng.randint(left + inset, left + w - 1 - inset), rng.randint(top + inset, top + h - 1 - inset)


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.s = xd.Screen()
        self.panel = self.s.wait_window(xd.PANEL_CAPTION, ANSWER_S)
        self.view = self.s.wait_window(xd.VIEW_CAPTION, ANSWER_S)
        self.s.watch_reports()
        self.s.check_alive = self.rss_kb
        self.panel_at = self.s.origin(self.panel)
        self.view_at = self.s.origin(self.view)
        self.keystrokes = 0
        self.clicks = 0
        self.holds = 0
        self.counts = {}
        self.recent = collections.deque(maxlen=12)
        self.seconds = {}
        self.unfocused_reports = 0
        self.slowest = (0.0, None)

    # -- gestures ---------------------------------------------------------

    def at(self, point):
        return self.panel_at[0] + point[0], self.panel_at[1] + point[1]

    def click_panel(self, point):
        self.s.click(*self.at(point))
        self.clicks += 1

    def key(self, keysym, modifiers=()):
        self.s.key(keysym, modifiers)
        self.keystrokes += 1

    def click_into(self, name, focus_moved=False):
        left, top, w, h = xd.CONTROLS[name]
        if name in SPINS:
            w -= xd.SPIN_BUTTON_W
        point = point_in(self.rng, left, top, w, h)
        # Keys typed before the program has taken the focus would reach a
        # window it does not count as active.  The click itself may raise a
        # report (the field left behind is read), which takes the focus: then
        # the report is dismissed and the field clicked again.
        for _ in range(3):
            reports = self.s.reports_seen
            if focus_moved:
                # The focus has just gone to the view window (as after a drag
                # on a busy machine) when the click comes: the program learns
                # of both at once.
                self.s.focus(self.view)
            self.click_panel(point)
            self.s.sync()
            deadline = time.monotonic() + ANSWER_S
            while self.s.reports_seen == reports:
                self.settle()
                if self.s.reports_seen != reports:
                    break
                if self.s.has_focus(self.panel):
                    return
                if time.monotonic() > deadline:
                    raise Failure("the control panel did not take the keyboard focus")
                time.sleep(0.01)
        raise Failure("clicking into %s raised a report three times running" % name)

    def replace_text(self, name, text, focus_moved=False):
        self.recent.append("type %r into %s%s" % (text, name, " as the view took the focus" if focus_moved else ""))
        self.click_into(name, focus_moved)
        self.key(ord("a"), modifiers=(xd.XK_CONTROL_L,))
        if text:
            for ch in text:
                self.key(ord(ch))
        else:
            self.key(xd.XK_BACKSPACE)

    # -- keeping up with the program -------------------------------------

    def settle(self):
        self.s.settle(self.panel, ANSWER_S)
        self.dismiss_reports()

    def dismiss_reports(self):
        """Enter on every report that is open; never more than one."""
        deadline = time.monotonic() + REPORT_CLOSE_S
        while True:
            open_now = self.s.poll_reports()
            if len(open_now) > 1 or self.s.most_reports_open > 1:
                raise Failure("%d error reports open at once" % max(len(open_now), self.s.most_reports_open))
            if not open_now:
                return
            if time.monotonic() > deadline:
                raise Failure("an error report stayed open %d s after Enter" % REPORT_CLOSE_S)
            box = next(iter(open_now))
            window = self.s.d.create_resource_object("window", box)
            try:
                owner = window.get_wm_transient_for()
            except xd.error.XError:
                owner = None
            if not self.s.has_focus(window):
                # As a window manager would: the modal report gets the keys.
                self.unfocused_reports += 1
                self.s.focus(window)
            # Qt hands a key to the window it last learnt has the focus,
            # which can still be the panel; there Enter on a focused "Exit"
            # would end the program, while Escape does nothing.  The report
            # closes on Escape as on Enter (the end-to-end stage checks Enter).
            self.s.settle(self.panel, ANSWER_S)
            self.s.key(xd.XK_ESCAPE)
            self.keystrokes += 1
            self.s.sync()
            self.s.ping(self.panel, ANSWER_S)
            if owner is not None and window.id not in self.s.poll_reports():
                # With no window manager the focus would fall to the root
                # window; a window manager hands it back to the report's owner.
                self.s.focus(owner)
                self.s.sync()

    # -- the random actions ----------------------------------------------

    def act(self):
        begun = time.monotonic()
        kind = self._act()
        spent = time.monotonic() - begun
        self.seconds[kind] = self.seconds.get(kind, 0.0) + spent
        if spent > self.slowest[0]:
            self.slowest = (spent, self.recent[-1] if self.recent else kind)

    def _act(self):
        r = self.rng.random()
        if r < 0.28:
            kind = "type"
            self.replace_text(self.rng.choice(FIELDS), random_text(self.rng))
        elif r < 0.30:
            kind = "type after a focus move"
            self.replace_text(self.rng.choice(FIELDS), random_text(self.rng), focus_moved=True)
        elif r < 0.45:
            kind = "tab"
            self.key(xd.XK_TAB)
        elif r < 0.60:
            kind = "start"
            self.click_panel(point_in(self.rng, *xd.CONTROLS["Start"]))
        elif r < 0.84:
            kind = "arrow"
            self.click_panel(xd.spin_arrow_point(self.rng.choice(SPINS), self.rng.random() < 0.5))
        elif r < 0.91:
            kind = "up/down key"
            self.key(self.rng.choice([XK_UP, XK_DOWN]))
        elif r < 0.93:
            # Enter presses a focused button, and on "Exit" that would end
            # the program: it goes to a field, where it must change nothing.
            kind = "enter in a field"
            name = self.rng.choice(FIELDS)
            self.recent.append("enter in %s" % name)
            self.click_into(name)
            self.key(self.rng.choice([xd.XK_RETURN, xd.XK_KP_ENTER]))
        elif r < 0.965:
            kind = "inert click"
            self.click_panel(point_in(self.rng, *self.rng.choice(INERT), inset=1))
        elif r < 0.985:
            kind = "drag in view"
            self.drag_in_view()
        elif r < 0.9965 or self.holds >= self.args.max_holds:
            kind = "shift-tab"
            self.key(xd.XK_TAB, modifiers=(xd.XK_SHIFT_L,))
        else:
            kind = "hold arrow"
            self.hold_arrow()
        if not kind.startswith(("type", "enter")):
            self.recent.append(kind)
        self.counts[kind] = self.counts.get(kind, 0) + 1
        self.s.sync()
        self.settle()
        return kind

    def hold_arrow(self):
        spin = self.rng.choice(SPINS)
        self.s.move(*self.at(xd.spin_arrow_point(spin, self.rng.random() < 0.5)))
        self.s.press()
        self.s.sync()
        time.sleep(self.rng.uniform(0.5, 1.5))
        self.s.release()
        self.holds += 1
        self.clicks += 1

    def drag_in_view(self):
        x0, y0 = self.view_at
        x, y = x0 + self.rng.randint(20, 480), y0 + self.rng.randint(20, 480)
        self.s.move(x, y)
        self.s.press()
        for _ in range(self.rng.randint(1, 4)):
            x = min(max(x + self.rng.randint(-15, 15), x0 + 2), x0 + 497)
            y = min(max(y + self.rng.randint(-15, 15), y0 + 2), y0 + 502)
            self.s.move(x, y)
        self.s.release()
        self.clicks += 1

    # -- memory ------------------------------------------------------------

    def rss_kb(self):
        """The program's resident memory; fails if it has ended."""
        try:
            with open("/proc/%d/status" % self.args.pid) as f:
                for line in f:
                    # An ended process waiting to be reaped has no VmRSS line.
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except FileNotFoundError:
            pass
        raise Failure("the program has ended (pid %d)" % self.args.pid)

    # -- the run -----------------------------------------------------------

    def run(self):
        n = self.args.events
        if n < SETTLED_AT + RSS_WINDOW:
            raise Failure("fewer than %d actions: too few to judge memory" % (SETTLED_AT + RSS_WINDOW))
        started = time.monotonic()
        settled, trend = [], []
        last = collections.deque(maxlen=RSS_WINDOW)
        reports_settled = 0
        # Short of reports at the planned end, the run goes on for up to half
        # as long again to gather them.
        most = n + n // 2
        done = 0
        while done < n or (self.s.reports_seen < self.args.min_reports and done < most):
            if time.monotonic() - started > self.args.time_limit:
                raise Failure("only %d of %d actions within %d s" % (done, n, self.args.time_limit))
            self.act()
            done += 1
            rss = self.rss_kb()
            if SETTLED_AT - RSS_WINDOW < done <= SETTLED_AT:
                settled.append(rss)
            last.append(rss)
            if done == SETTLED_AT:
                reports_settled = self.s.reports_seen
            if done >= SETTLED_AT and done % TREND_EVERY == 0:
                trend.append((done, rss))
            if done % 1000 == 0:
                print("%5d actions, %.0f s, RSS %d kB, %d reports so far"
                      % (done, time.monotonic() - started, rss, self.s.reports_seen), flush=True)
        driving = time.monotonic() - started
        reports = self.s.reports_seen

        self.final_check()

        print("seed %d" % self.args.seed)
        print("actions: %d (%s)" % (done, ", ".join("%s %d" % kv for kv in sorted(self.counts.items()))))
        print("input: %d keystrokes, %d clicks of which %d held for 0.5-1.5 s"
              % (self.keystrokes, self.clicks, self.holds))
        print("error reports: %d, dismissed with Escape, never more than %d open; "
              "%d had to be given the focus"
              % (reports, self.s.most_reports_open, self.unfocused_reports))
        print("actions took %.1f s, %.0f a second (%s); the slowest, %.2f s: %s"
              % (driving, done / driving, ", ".join("%s %.1f" % kv for kv in sorted(self.seconds.items())),
                 self.slowest[0], self.slowest[1]))
        s_med, l_med = statistics.median(settled), statistics.median(last)
        print("RSS over actions %d-%d: min %d, median %d, max %d kB"
              % (SETTLED_AT - RSS_WINDOW + 1, SETTLED_AT, min(settled), s_med, max(settled)))
        print("RSS over actions %d-%d: min %d, median %d, max %d kB"
              % (done - RSS_WINDOW + 1, done, min(last), l_med, max(last)))
        growth = l_med - s_med
        later_reports = reports - reports_settled
        print("RSS growth from action %d to the end: %d kB; fitted %.1f kB per 1,000 actions; "
              "%.3f kB per error report (%d reports in that span)"
              % (SETTLED_AT, growth, 1000 * slope(trend), growth / max(later_reports, 1), later_reports))
        if growth > RSS_LIMIT_KB:
            raise Failure("resident memory grew by %d kB from action %d to the end, the limit is %d kB"
                          % (growth, SETTLED_AT, RSS_LIMIT_KB))
        if reports < self.args.min_reports:
            raise Failure("only %d error reports, fewer than the %d needed to judge their memory"
                          % (reports, self.args.min_reports))

    def final_check(self):
        self.dismiss_reports()
        expected = xd.render_reference(self.args.binary, [], self.args.workdir)
        for name, text in [("EditX1", "-1"), ("EditX2", "1"), ("EditY1", "-1"),
                           ("SpinEditAlfa", "20"), ("SpinEditBeta", "30")]:
            self.replace_text(name, text)
            self.s.sync()
            self.settle()
            self.key(xd.XK_TAB)
            self.s.sync()
            # Leaving a field with half-restored neighbours may be reported.
            self.settle()
        reports_before = self.s.reports_seen
        self.click_panel(xd.centre("Start"))
        self.s.sync()
        self.s.settle(self.panel, ANSWER_S)
        self.s.poll_reports()
        if self.s.reports_seen != reports_before:
            raise Failure("Start with the design inputs raised an error report")
        xd.wait_for_picture(self.s, self.view, expected, 10, "final Start with the design inputs",
                            self.args.evidence)
        self.rss_kb()  # still there


def slope(points):
    """Least-squares slope of y over x."""
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in points) / sxx if sxx else 0.0


XK_UP = 0xFF52
XK_DOWN = 0xFF54


def main():
    parser = xd.arguments()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--events", type=int, default=5000)
    parser.add_argument("--time-limit", type=int, default=180)
    parser.add_argument("--max-holds", type=int, default=25)
    parser.add_argument("--min-reports", type=int, default=0)
    args = parser.parse_args()
    print("seed %d (SOAK_SEED=%d repeats this run)" % (args.seed, args.seed), flush=True)
    soak = Soak(args)
    try:
        soak.run()
    except Failure:
        print("last actions: " + "; ".join(soak.recent), file=sys.stderr)
        focus = soak.s.d.get_input_focus().focus
        if not isinstance(focus, int):
            print("keyboard focus on %r" % soak.s.caption(focus), file=sys.stderr)
        raise
    return 0


if __name__ == "__main__":
    xd.run(main)
