"""Drives the browser page in Debian's headless Chromium as a user would:
typing into its fields, leaving them, pressing "Start", dismissing its
reports; reads back the canvas's pixels and the reports shown, and draws
the reference with `palvoran --render`.  Shared by the browser stage and
the page's benchmark."""
import base64
import io
import os
import subprocess
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

WIDTH, HEIGHT = 500, 505
# This machine's network is closed: without the background-networking
# flags Chromium keeps trying to reach its services.
CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--force-color-profile=srgb", "--window-size=1000,700",
]
LOAD_WAIT_S = 20


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def start_browser(user_data_dir):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS + ["--user-data-dir=" + user_data_dir]:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class Page:
    def __init__(self, driver, url):
        self.d = driver
        self.url = url
        # The page's elements by their ids, found once a load.
        self.elements = {}

    def open(self):
        """Loads the page afresh; returns the milliseconds from navigation
        to the first picture standing."""
        self.elements = {}
        self.d.get(self.url)
        deadline = time.time() + LOAD_WAIT_S
        while True:
            ready = self.d.execute_script("return window.palvoran && window.palvoran.ready")
            if ready:
                return ready
            expect(time.time() < deadline, "the page did not become ready in %d s" % LOAD_WAIT_S)
            time.sleep(0.01)

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def field(self, name):
        element = self.elements.get(name)
        if element is None:
            element = self.elements[name] = self.d.find_element(By.ID, name)
        return element

    def text(self, name):
        # What get_attribute("value") gives, without its injected script.
        return self.js("return document.getElementById(arguments[0]).value", name)

    # Whether a report is up (a number while some raised are still to come
    # up), whether the close event watched for came, and the focused
    # element's id.  The first argument: watch for a report's close event.
    REPORT_STATE = ("const report = document.getElementById('report');"
                    "const state = window.palvoran.pendingReports || report.open;"
                    "if (state === true && arguments[0]) {"
                    "  window.driverSawClose = false;"
                    "  report.addEventListener('close', () => { window.driverSawClose = true; }, {once: true});"
                    "}"
                    "return [state, window.driverSawClose, document.activeElement && document.activeElement.id];")

    def report_state(self, watch_close=False, closed=False):
        """(whether a report is up, the focused element's id), once the
        reports raised have come up and, when `closed`, the close event
        watched for has come.  With `watch_close`, a report that is up has
        its close event watched."""
        deadline = time.time() + LOAD_WAIT_S
        while True:
            state, saw_close, active = self.js(self.REPORT_STATE, watch_close)
            if (state is True or state is False) and (saw_close or not closed):
                return state, active
            expect(time.time() < deadline, "the report did not close after OK" if closed else "a report did not come up")
            time.sleep(0.002)

    def report_open(self):
        """Whether a report is up, once those raised have come up."""
        return self.report_state()[0]

    def reports(self):
        return self.js("return window.palvoran.reports.slice()")

    def click(self, element):
        """A click of the mouse in the element's middle, as a user makes it
        (one round trip: WebElement.click also waits for navigations the
        page never starts)."""
        ActionChains(self.d, duration=0).click(element).perform()

    def dismiss(self, focus=None):
        """Presses OK on a report that is up; returns whether one was.  With
        `focus`, the element of that id must have the focus then."""
        up, active = self.report_state(watch_close=True)
        if up:
            self.click(self.field("report-ok"))
            # The page gives the field back its caret at the report's close
            # event, which comes after OK's click: keys typed before it are
            # lost.
            still, active = self.report_state(closed=True)
            expect(not still, "the report stayed open after OK")
        expect(focus is None or active == focus, "the focus is on %r, not on %r" % (active, focus))
        return up

    def keys(self, *keys, select_all=False):
        """Presses the keys in turn (after Control+A when `select_all`) into
        whatever has the focus, in one round trip."""
        chain = ActionChains(self.d, duration=0)
        if select_all:
            chain.key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL)
        chain.send_keys(*keys).perform()

    def type_into(self, name, text, leave):
        """Clicks into the field, selects all and types `text` key by key
        (each report a key brings up is dismissed, as a user would before
        typing on); then leaves the field by Tab when `leave`.  The keys
        go to the field that has the focus: it is checked to be this one
        before each."""
        self.click(self.field(name))
        self.dismiss(focus=name)
        if name in ("x1", "x2", "y1"):
            # Typing into these fields draws nothing and reports nothing:
            # the keys go in one round trip.
            self.keys(text or Keys.DELETE, *([Keys.TAB] if leave else []), select_all=True)
            self.dismiss(focus=None if leave else name)
            return
        # An angle's field redraws at each key: the first replaces all.
        for at, key in enumerate(text or Keys.DELETE):
            self.keys(key, select_all=at == 0)
            self.dismiss(focus=name)
        if leave:
            self.keys(Keys.TAB)
            self.dismiss()

    def type_fields(self, fields):
        """Types into fields that follow each other in the Tab order, as a
        user does: clicks into the first; in each selects all, types its
        text (of (name, text) pairs) and leaves by Tab to the next, each
        report the leaving brings up dismissed.  Only for the x and y
        fields, where typing draws and reports nothing."""
        self.click(self.field(fields[0][0]))
        self.dismiss(focus=fields[0][0])
        for at, (name, text) in enumerate(fields):
            self.keys(text or Keys.DELETE, Keys.TAB, select_all=True)
            self.dismiss(focus=fields[at + 1][0] if at + 1 < len(fields) else None)

    def press_start(self):
        """Clicks "Start" and dismisses its report; returns whether there
        was one."""
        self.click(self.field("start"))
        return self.dismiss()

    def reset_view(self):
        """Home in the view (a click into it first gives it the focus, and
        leaves no field): back to the design inputs, the angles too, and
        "Start", as the menu's Reset does.  Returns the six fields' texts
        (x1, x2, y1, alfa, beta, upper y) and how many reports were shown
        so far; no report may come up."""
        ActionChains(self.d, duration=0).click(self.field("picture")).send_keys(Keys.HOME).perform()
        state = self.js("return [window.palvoran.pendingReports || document.getElementById('report').open,"
                        " ['x1', 'x2', 'y1', 'alfa', 'beta', 'y2'].map((id) => document.getElementById(id).value),"
                        " window.palvoran.reports.length]")
        expect(state[0] is False, "Home in the view raised a report: %s" % self.reports()[-1:])
        return state[1], state[2]

    def pixels(self):
        """The canvas's pixels as RGB bytes, rows from the top, the alpha
        left out.  Read back as a PNG: a fiftieth of the bytes through the
        driver that the raw pixels take (the browser stage checks it
        against image_data_pixels)."""
        return png_pixels(self.js("return document.getElementById('picture').toDataURL('image/png')"))

    def state(self, names):
        """In one round trip: the texts of the named fields, every report
        shown, the report of the last drawing, and the canvas's pixels (as
        pixels() gives them)."""
        texts, shown, last, url = self.js(
            "const p = window.palvoran;"
            "return [arguments[0].map((id) => document.getElementById(id).value), p.reports.slice(),"
            " p.lastDrawingReport, document.getElementById('picture').toDataURL('image/png')]", names)
        return texts, shown, last, png_pixels(url)

    def image_data_pixels(self):
        """The same pixels through getImageData, byte by byte."""
        data = self.js("""
            const c = document.getElementById('picture');
            const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const rgb = new Uint8Array(c.width * c.height * 3);
            for (let i = 0, j = 0; i < rgba.length; i += 4) {
              rgb[j++] = rgba[i]; rgb[j++] = rgba[i + 1]; rgb[j++] = rgba[i + 2];
            }
            let s = '';
            for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            return [c.width, c.height, btoa(s)];""")
        expect((data[0], data[1]) == (WIDTH, HEIGHT), "the canvas is %dx%d" % (data[0], data[1]))
        return base64.b64decode(data[2])

    def console_errors(self):
        return [e for e in self.d.get_log("browser") if e.get("level") == "SEVERE"]


def png_pixels(url):
    """The RGB bytes of a canvas's PNG data URL, the alpha left out."""
    expect(url.startswith("data:image/png;base64,"), "the canvas gave no PNG: %r" % url[:40])
    image = Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1])))
    expect(image.size == (WIDTH, HEIGHT), "the canvas is %dx%d" % image.size)
    return image.convert("RGBA").convert("RGB").tobytes()


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    # "P6\n500 505\n255\n" and the rows.
    parts = data.split(b"\n", 3)
    expect(parts[0] == b"P6" and parts[1] == b"%d %d" % (WIDTH, HEIGHT) and parts[2] == b"255",
           "%s is no %dx%d PPM" % (path, WIDTH, HEIGHT))
    return parts[3]


def option_words(options):
    """The command line's words for (name, value) pairs; a None value is a
    flag."""
    return ["--%s" % name if value is None else "--%s=%s" % (name, value) for name, value in options]


def render(binary, options, work, name="reference"):
    """`palvoran --render` of the options: (RGB bytes or None, the message
    printed); the picture goes through NAME.ppm in WORK, removed once read."""
    out = os.path.join(work, name + ".ppm")
    if os.path.exists(out):
        os.remove(out)
    run = subprocess.run([binary, "--render", out] + option_words(options), capture_output=True, timeout=60)
    message = run.stderr.decode("utf-8", "replace").strip()
    if run.returncode == 0:
        pixels = read_ppm(out)
        os.remove(out)
        return pixels, message
    expect(run.returncode == 1 and message, "palvoran --render %s: status %d, %r" % (options, run.returncode, message))
    return None, message


def differing_pixels(a, b):
    """How many pixels differ between two RGB pictures of the same size."""
    expect(len(a) == len(b), "pictures of %d and %d bytes" % (len(a), len(b)))
    if a == b:
        return 0
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
