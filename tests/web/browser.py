#!/usr/bin/python3
"""The browser page in Debian's headless Chromium against `palvoran --render`.

For each input set of the table, the page is opened afresh from disk (or,
where the set types every x and y field and draws without an error, brought
back to the design inputs by Home in the view) and driven as a user would:
the x and y texts typed into their fields and left by Tab, "Start" clicked,
the angle texts typed key by key into their spin edits (and, for some,
left).  The canvas must hold, byte for byte, the
picture --render draws for the same texts, and the report shown by the last
drawing must be the message --render prints.  First, negative controls show
that a changed pixel and a changed message are seen.  Then the page at
device pixel ratios 1, 1.5, 2 and 3 is photographed and every picture pixel
must cover a whole block of device pixels of its colour; and 10,000 redraws
must leave the WebAssembly heap as it was after the first hundred.  No
error may reach the browser's console.

    browser.py PAGE PROGRAM WORKDIR
"""
import base64
import concurrent.futures
import functools
import http.server
import io
import json
import os
import re
import sys
import subprocess
import threading
import time
import zlib

from PIL import Image

import page_driver as pd
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from page_driver import expect

DESIGN = ("-1", "1", "-1")
# The fields x1, x2, y1, alfa, beta and the upper y of a fresh page.
FRESH_FIELDS = list(DESIGN) + ["20", "30", "1"]
WINDOWS = [
    ("design", None),
    ("design typed", DESIGN),
    ("mirrored", ("1", "-1", "-1")),
    ("upside", ("1", "-1", "1")),
    ("zoomed", ("-0.3", "0.3", "-0.3")),
    ("far", ("-10", "10", "-10")),
    ("off centre", ("0", "2", "0.5")),
    ("tiny", ("-0.01", "0.01", "-0.01")),
]
# Browsers that share the input sets out.
SESSIONS = int(os.environ.get("PALVORAN_BROWSER_SESSIONS", "3"))
ANGLES = [("20", "30"), ("35", "25"), ("1", "1"), ("89", "89"), ("45", "60"), ("5", "85"),
          ("120", "30"), ("-30", "45"), ("200", "10"), ("60", "100")]
# Texts of one field, each typed into x1 (or y1) with the others at the design.
FIELD_TEXTS = [" -1", "+1", "-1e0", "-1E+0", "-.5", "5.", "-2.5x", "1,5", "abc", "", "  ", "-1e", "e5",
               "--1", "1e-400", "-0", "0x10", "-1.0000000000000000001", "  -2.5e-1", "3e2", "1e308",
               "-1 5", "+-1", "1e+", "\u00e9-1"]
ANGLE_TEXTS = ["0", "+20", "007", "1.5", "", "-", "99999999999", "2x0", " 20", "-0", "360", "90",
               "180", "270", "2147483647", "-2147483648", "89", "1"]
ERRORS = [
    ("equal x", ("1", "1", "-1"), ("20", "30")),
    ("equal x far", ("5", "5", "0"), ("45", "45")),
    ("overflow x1", ("1e400", "1", "-1"), ("20", "30")),
    ("overflow x2", ("-1", "-1e309", "-1"), ("20", "30")),
    ("overflow y1", ("-1", "1", "2e308"), ("20", "30")),
    ("overflow upper y", ("-1e308", "1e308", "1e308"), ("20", "30")),
    ("narrow window", ("0", "1e-300", "0"), ("20", "30")),
    ("narrow window mirrored", ("1e-300", "0", "0"), ("50", "20")),
    ("angle zero", None, ("0", "30")),
    ("vertical zero", None, ("30", "0")),
    ("both zero", None, ("0", "0")),
    ("quarter", None, ("90", "0")),
    ("half", None, ("180", "90")),
    ("three quarters", None, ("270", "-90")),
    ("quarter far", ("-10", "10", "-10"), ("90", "90")),
]


def cases():
    """(name, window texts or None, alfa, beta, leave the last angle, the
    angle typed last).  The angle typed first is left when the other one
    is clicked into: only the last can stand as typed."""
    table = []
    for wname, window in WINDOWS:
        for alfa, beta in ANGLES:
            table.append(("%s %s/%s" % (wname, alfa, beta), window, alfa, beta, False, "alfa"))
    for field in (0, 2):
        for text in FIELD_TEXTS:
            window = list(DESIGN)
            window[field] = text
            table.append(("%s %r" % ("x1" if field == 0 else "y1", text), tuple(window), "20", "30", False, "alfa"))
    for text in ANGLE_TEXTS:
        for leave in (False, True):
            table.append(("alfa %r%s" % (text, " left" if leave else ""), None, text, "30", leave, "alfa"))
            table.append(("beta %r%s" % (text, " left" if leave else ""), DESIGN, "40", text, leave, "beta"))
    for name, window, (alfa, beta) in ERRORS:
        for leave in (False, True):
            for last in ("alfa", "beta"):
                table.append(("%s%s, %s last" % (name, " left" if leave else "", last), window, alfa, beta, leave, last))
    return table


def spin_text(typed, leave):
    """What the spin edit holds after `typed` was typed (keys that are not
    digits, signs or the point are refused) and, when `leave`, left (a
    whole number is brought into 1..89)."""
    text = "".join(c for c in typed if c in "0123456789+-.")
    if leave and re.fullmatch(r"[+-]?[0-9]+", text) and -2**31 <= int(text) < 2**31:
        text = str(min(89, max(1, int(text)))) if not 1 <= int(text) <= 89 else text
    return text


def case_texts(case):
    """The texts the angle fields must hold after the input set, and the
    --render options of all its texts."""
    _, window, alfa, beta, leave, last_typed = case
    typed = {"alfa": alfa, "beta": beta}
    first = "beta" if last_typed == "alfa" else "alfa"
    texts = {first: spin_text(typed[first], True), last_typed: spin_text(typed[last_typed], leave)}
    options = [("alfa", texts["alfa"]), ("beta", texts["beta"])]
    if window is not None:
        options += [("x1", window[0]), ("x2", window[1]), ("y1", window[2])]
    return texts, options


def run_case(page, case, reference, opened):
    """Runs the input set on the page, opened afresh unless `opened` and
    the set neither leaves the x and y fields untouched (a fresh page's
    fields are what it tests) nor is an error of --render's.  After an
    error the panel may still hold the window drawn before it (a "Start"
    whose reading fails keeps it, and the angles then redraw with it), so
    only a set whose "Start" draws without a report runs on the page
    brought back by its Home key; one whose "Start" reports is run again
    on a fresh page."""
    name, window, alfa, beta, leave, last_typed = case
    expected, message = reference.result()
    reuse = opened and window is not None and not message
    if reuse:
        fields, before = page.reset_view()
        expect(fields == FRESH_FIELDS, "%s: Home brought the fields to %s, not %s" % (name, fields, FRESH_FIELDS))
    else:
        page.open()
        before = 0
    if window is not None:
        page.type_fields(list(zip(("x1", "x2", "y1"), window)))
    if page.press_start() and reuse:
        return run_case(page, case, reference, False)
    typed = {"alfa": alfa, "beta": beta}
    first = "beta" if last_typed == "alfa" else "alfa"
    page.type_into(first, typed[first], leave=False)
    page.type_into(last_typed, typed[last_typed], leave=leave)
    angles, shown, last, pixels = page.state(["alfa", "beta"])
    shown = shown[before:]
    # A report is shown, not only kept.
    expect(not last or (shown and shown[-1] == last), "%s: %r was not shown (%s)" % (name, last, shown))
    texts, _ = case_texts(case)
    expect(angles == [texts["alfa"], texts["beta"]],
           "%s: the angle fields hold %r, %r, not %r, %r" % (name, *angles, texts["alfa"], texts["beta"]))
    return pixels, expected, last, message, not reuse


def check_case(name, pixels, expected, last, message):
    expect(last == message, "%s: the page reported %r, --render printed %r" % (name, last, message))
    if expected is not None:
        differ = pd.differing_pixels(pixels, expected)
        expect(differ == 0, "%s: %d pixels differ from --render's" % (name, differ))


def negative_controls(page, binary, work):
    page.open()
    page.press_start()
    expected, message = pd.render(binary, [], work)
    # One pixel of the canvas changed in the page itself.
    page.js("const c = document.getElementById('picture').getContext('2d');"
            "c.fillStyle = 'rgb(1,2,3)'; c.fillRect(250, 252, 1, 1);")
    pixels = page.pixels()
    expect(pixels == page.image_data_pixels(), "the canvas read back as a PNG is not its getImageData")
    expect(pd.differing_pixels(pixels, expected) == 1, "the changed pixel was not seen as one pixel")
    try:
        check_case("damaged", pixels, expected, "", message)
    except pd.Failure as seen:
        print("negative control: a changed pixel fails, as it must (%s)" % seen)
    else:
        raise pd.Failure("negative control FAILED: a changed pixel passed")
    # A message one character off.
    page.open()
    page.type_into("x1", "1", leave=True)
    page.press_start()
    _, message = pd.render(binary, [("x1", "1")], work)
    shown = page.reports()
    expect(shown and shown[-1] == message, "the equal-x report %r is not %r" % (shown, message))
    try:
        check_case("damaged message", expected, expected, shown[-1][:-1] + "!", message)
    except pd.Failure as seen:
        print("negative control: a changed message fails, as it must (%s)" % seen)
    else:
        raise pd.Failure("negative control FAILED: a changed message passed")


def pixel_ratios(driver, page, binary, work):
    """At each device pixel ratio every picture pixel must be a whole block
    of device pixels in its colour."""
    expected, _ = pd.render(binary, [], work)
    for ratio in (1, 1.5, 2, 3):
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 1000, "height": 700, "deviceScaleFactor": ratio, "mobile": False})
        page.open()
        page.press_start()
        box = page.js("const r = document.getElementById('picture').getBoundingClientRect();"
                      "return [r.left, r.top, r.width, r.height, devicePixelRatio];")
        expect(abs(box[4] - ratio) < 1e-9, "devicePixelRatio %s, not %s" % (box[4], ratio))
        shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True})
        png = base64.b64decode(shot["data"])
        path = os.path.join(work, "ratio-%s.png" % ratio)
        with open(path, "wb") as f:
            f.write(png)
        image = Image.open(io.BytesIO(png)).convert("RGB")
        block = max(1, round(ratio))
        left, top = box[0] * ratio, box[1] * ratio
        expect(abs(left - round(left)) < 1e-6 and abs(top - round(top)) < 1e-6,
               "ratio %s: the picture starts at device (%s, %s), between pixels" % (ratio, left, top))
        # Layout sizes are kept in 1/64 of a CSS pixel: within half a device
        # pixel; the blocks below show where the pixels really went.
        expect(abs(box[2] * ratio - block * pd.WIDTH) < 0.5 and abs(box[3] * ratio - block * pd.HEIGHT) < 0.5,
               "ratio %s: the picture is %s x %s device pixels, not %d times the bitmap"
               % (ratio, box[2] * ratio, box[3] * ratio, block))
        shot_bytes = image.tobytes()
        stride = image.width * 3
        x0, y0 = round(left), round(top)
        wrong = 0
        for y in range(pd.HEIGHT):
            for x in range(pd.WIDTH):
                want = expected[(y * pd.WIDTH + x) * 3:(y * pd.WIDTH + x) * 3 + 3]
                for dy in range(block):
                    at = (y0 + y * block + dy) * stride + (x0 + x * block) * 3
                    if shot_bytes[at:at + 3 * block] != want * block:
                        wrong += 1
                        break
        expect(wrong == 0, "ratio %s: %d picture pixels are not whole blocks of their colour (%s)" % (ratio, wrong, path))
        print("device pixel ratio %s: every picture pixel is a %dx%d block of its colour (%s)" % (ratio, block, block, path))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def wait_file(path):
    deadline = time.time() + pd.LOAD_WAIT_S
    while not os.path.exists(path):
        expect(time.time() < deadline, "no download %s" % path)
        time.sleep(0.05)
    time.sleep(0.2)
    with open(path, "rb") as f:
        return f.read()


def menu(driver, action):
    """Chooses an item of the view's menu, opened by the right button."""
    ActionChains(driver).context_click(driver.find_element(By.ID, "picture")).perform()
    driver.find_element(By.CSS_SELECTOR, "#menu [data-action=%s]" % action).click()


def choose_visibility(driver, number):
    """Chooses one of the menu's three visibility items (0, 1, 2)."""
    ActionChains(driver).context_click(driver.find_element(By.ID, "picture")).perform()
    driver.find_element(By.CSS_SELECTOR, '#menu [data-visibility="%d"]' % number).click()


def downloads_match(driver, binary, work, downloads, options, what):
    """Save as PNG and Save as SVG download what --render writes with these
    options: the picture, and the SVG byte for byte."""
    for name in ("palvoran.png", "palvoran.svg"):
        if os.path.exists(os.path.join(downloads, name)):
            os.unlink(os.path.join(downloads, name))
    menu(driver, "png")
    png = Image.open(io.BytesIO(wait_file(os.path.join(downloads, "palvoran.png")))).convert("RGB")
    expected, _ = pd.render(binary, options, work)
    expect(png.size == (pd.WIDTH, pd.HEIGHT) and png.tobytes() == expected,
           "%s: the saved PNG is not --render's picture" % what)
    menu(driver, "svg")
    svg = wait_file(os.path.join(downloads, "palvoran.svg"))
    reference = os.path.join(work, "reference.svg")
    subprocess.run([binary, "--render", reference] + pd.option_words(options), check=True)
    with open(reference, "rb") as f:
        expect(svg == f.read(), "%s: the saved SVG is not the bytes --render writes" % what)


def interactions(driver, page, binary, work):
    """The keys, the drag, the menu and the downloads, each against what
    --render makes of the same angles."""
    page.open()
    page.press_start()
    # Tab goes round Start, the x and y fields and the angles, both ways.
    for key, want in ((Keys.TAB, ["start", "x1", "x2", "y1", "alfa", "beta", "start"]),
                      (Keys.SHIFT + Keys.TAB, ["start", "beta", "alfa", "y1", "x2", "x1", "start"])):
        seen = [driver.switch_to.active_element.get_attribute("id")]
        for _ in want[1:]:
            active = driver.switch_to.active_element
            if key == Keys.TAB:
                active.send_keys(Keys.TAB)
            else:
                ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
            seen.append(driver.switch_to.active_element.get_attribute("id"))
        expect(seen == want, "the focus went %s, not %s" % (seen, want))
    print("Tab and Shift+Tab go round %s" % " ".join(want))

    def same_as(options, what):
        expected, message = pd.render(binary, options, work)
        expect(expected is not None, "%s: --render failed: %s" % (what, message))
        differ = pd.differing_pixels(page.pixels(), expected)
        expect(differ == 0, "%s: %d pixels differ from --render %s" % (what, differ, options))

    alfa = page.field("alfa")
    alfa.click()
    alfa.send_keys(Keys.ARROW_UP)
    expect(page.text("alfa") == "25", "Up made %r of 20" % page.text("alfa"))
    same_as([("alfa", "25")], "Up")
    for _ in range(5):
        alfa.send_keys(Keys.ARROW_DOWN)
    expect(page.text("alfa") == "1", "Down five times from 25 made %r" % page.text("alfa"))
    before = page.pixels()
    alfa.send_keys(Keys.ENTER)
    expect(not page.report_open() and page.text("alfa") == "1" and page.pixels() == before,
           "Enter in an angle's field did something")
    same_as([("alfa", "1")], "Down")
    print("Up and Down step the angle by 5 within 1 to 89; Enter is refused")

    # A drag of (30, 12) picture pixels in moves of (3, 1): one degree a
    # pixel, a redraw at every move.
    page.type_into("alfa", "20", leave=True)
    canvas = page.field("picture")
    redraws = page.js("return window.palvoran.redraws")
    chain = ActionChains(driver, duration=0).move_to_element(canvas).click_and_hold()
    for _ in range(10):
        chain.move_by_offset(3, 1)
    chain.release().perform()
    expect(page.text("alfa") == "50" and page.text("beta") == "40",
           "the drag turned to %s, %s" % (page.text("alfa"), page.text("beta")))
    moves = page.js("return window.palvoran.redraws") - redraws
    expect(moves == 10, "10 moves of the mouse redrew %d times" % moves)
    same_as([("alfa", "50"), ("beta", "40")], "drag")
    print("a drag of 10 moves turned the view to 50, 40 with 10 redraws")

    # The menu: the axes over the picture, as --render --axes draws them.
    menu(driver, "axes")
    expected, _ = pd.render(binary, [("alfa", "50"), ("beta", "40"), ("axes", None)], work)
    differ = pd.differing_pixels(page.pixels(), expected)
    expect(differ == 0, "Show Axes: %d pixels differ from --render --axes" % differ)
    menu(driver, "axes")
    same_as([("alfa", "50"), ("beta", "40")], "axes hidden")
    print("Show Axes draws the figure --render --axes draws, and hides it again")

    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads, exist_ok=True)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    downloads_match(driver, binary, work, downloads, [("alfa", "50"), ("beta", "40")], "plain")
    print("Save as PNG and SVG download --render's picture and SVG")
    # With the axes figure shown, the files take it, as the windows save it.
    menu(driver, "axes")
    downloads_match(driver, binary, work, downloads, [("alfa", "50"), ("beta", "40"), ("axes", None)],
                    "with the axes shown")
    menu(driver, "axes")
    print("with the axes shown, Save as PNG and SVG take the figure, as --render --axes draws it")
    # Visibility: each view as --render --visibility draws it, the menu
    # marking the one chosen; the angles' changes and the downloads keep it.
    views = ["see-through", "hidden-dashed", "hidden-removed"]
    for number in (1, 2, 0):
        choose_visibility(driver, number)
        same_as([("alfa", "50"), ("beta", "40"), ("visibility", views[number])], views[number])
        checked = [item.get_attribute("aria-checked")
                   for item in driver.find_elements(By.CSS_SELECTOR, '#menu [data-action="visibility"]')]
        expect(checked == ["true" if k == number else "false" for k in range(3)],
               "after choosing %s the menu marks %s" % (views[number], checked))
    choose_visibility(driver, 1)
    page.field("alfa").click()
    page.field("alfa").send_keys(Keys.ARROW_UP)
    same_as([("alfa", "55"), ("beta", "40"), ("visibility", "hidden-dashed")], "hidden dashed, stepped")
    downloads_match(driver, binary, work, downloads,
                    [("alfa", "55"), ("beta", "40"), ("visibility", "hidden-dashed")], "in hidden dashed")
    choose_visibility(driver, 0)
    same_as([("alfa", "55"), ("beta", "40")], "see-through again")
    print("Visibility draws each view as --render --visibility does; stepping, Save as PNG and SVG keep it")
    # After a field was changed without "Start" the SVG would not be the
    # picture shown: refused with the windows' words.
    page.type_into("x2", "2", leave=True)
    menu(driver, "svg")
    # The report comes up once the click is over: read when it is up.
    up = page.report_open()
    shown = page.reports()
    expect(up and shown and "not the whole drawing of the inputs" in shown[-1],
           "an SVG of a stale picture: %s" % shown)
    page.dismiss()


def out_of_memory(driver, page, binary, work):
    """With every byte of the module's memory taken, what needs memory is
    reported as the windows report it, and nothing is drawn or saved from
    it; given back, the memory serves again."""
    page.open()
    page.press_start()
    expected, _ = pd.render(binary, [], work)
    downloads = os.path.join(work, "downloads-oom")
    os.makedirs(downloads, exist_ok=True)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    # The figure as the page draws it with memory, to see it come back.
    menu(driver, "axes")
    with_axes = page.pixels()
    expect(with_axes != expected, "Show Axes drew no figure")
    menu(driver, "axes")
    held = page.js("return window.palvoran.exhaustMemory()")
    expect(held > 0, "no memory could be taken")

    def reported(what):
        up = page.report_open()
        shown = page.reports()
        expect(up and page.dismiss() and shown and shown[-1] == "Out of memory.",
               "%s without memory: the reports are %s" % (what, shown[-3:]))

    # The axes figure is drawn over a copy of the picture.
    menu(driver, "axes")
    reported("Show Axes")
    expect(page.pixels() == expected, "Show Axes without memory changed the canvas")
    menu(driver, "svg")
    reported("Save as SVG")
    # Typing: the field keeps the text the panel holds.
    x1 = page.field("x1")
    page.click(x1)
    x1.send_keys(Keys.END, "5")
    reported("typing into x1")
    expect(page.text("x1") == "-1", "x1 shows %r, which the panel did not take" % page.text("x1"))
    time.sleep(0.5)
    expect(not os.listdir(downloads), "saved without memory: %s" % os.listdir(downloads))

    page.js("window.palvoran.releaseMemory()")
    # Show Axes stayed chosen, as in the windows: this takes it back.
    menu(driver, "axes")
    expect(not page.report_open() and page.pixels() == expected, "the picture changed without the axes")
    menu(driver, "axes")
    expect(page.pixels() == with_axes, "with memory again, Show Axes does not draw the figure")
    menu(driver, "axes")
    menu(driver, "svg")
    svg = wait_file(os.path.join(downloads, "palvoran.svg"))
    reference = os.path.join(work, "reference-oom.svg")
    subprocess.run([binary, "--render", reference], check=True)
    with open(reference, "rb") as f:
        expect(svg == f.read(), "with memory again, the saved SVG is not the bytes --render writes")
    # A hidden-line view needs memory of its own for its first drawing:
    # chosen without it, it is reported, and stays chosen as in the windows.
    page.js("return window.palvoran.exhaustMemory()")
    choose_visibility(driver, 1)
    reported("Hidden dashed")
    page.js("window.palvoran.releaseMemory()")
    page.press_start()
    hidden, _ = pd.render(binary, [("visibility", "hidden-dashed")], work)
    expect(not page.report_open() and page.pixels() == hidden,
           "with memory again, Start does not draw the hidden-dashed picture")
    print("without memory: Show Axes, Save as SVG, typing and Hidden dashed report \"Out of memory.\" and draw "
          "or save nothing; with memory again they work")


def served(driver, page_path, binary, work):
    """The same page from a static server on loopback draws the same."""
    folder, name = os.path.split(os.path.abspath(page_path))
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):  # one line per request would bury the stage's own
            pass

    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        page = pd.Page(driver, "http://127.0.0.1:%d/%s" % (server.server_address[1], name))
        page.open()
        page.press_start()
        expected, _ = pd.render(binary, [], work)
        expect(pd.differing_pixels(page.pixels(), expected) == 0, "served over loopback, the page draws otherwise")
        print("served over loopback: the design picture as --render draws it")
    finally:
        server.shutdown()
        server.server_close()


def heap_steady(page):
    page.open()
    page.press_start()
    page.js("window.palvoran.bench(100, 100)")
    first = page.js("return window.palvoran.heap()")
    page.js("window.palvoran.bench(5000, 5000)")
    after = page.js("return window.palvoran.heap()")
    expect(after == first, "the WebAssembly heap grew from %d to %d bytes over 10,000 redraws" % (first, after))
    print("10,000 redraws: the WebAssembly heap stays at %d bytes" % first)


def run_table(page_path, binary, work, run, drivers):
    """The input sets, shared out among SESSIONS browsers of their own
    (separate profiles: nothing one does reaches another), which wait for
    the page mostly, not for the processor.  The --render references are
    drawn meanwhile, in the table's order, by a pool that keeps ahead of the
    browsers.  The browsers are added to `drivers`, to be quit and have
    their consoles read."""
    table = cases()
    queue = list(enumerate(table))
    references_dir = os.path.join(work, "references")
    os.makedirs(references_dir, exist_ok=True)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2)
    references = [pool.submit(pd.render, binary, case_texts(case)[1], references_dir, "case-%d" % index)
                  for index, case in enumerate(table)]
    lock = threading.Lock()
    done = [0]
    failed = [0]
    on_fresh_page = [0]
    started = time.time()

    def session(number):
        folder = os.path.join(work, "session-%d" % number)
        os.makedirs(folder, exist_ok=True)
        driver = pd.start_browser(os.path.join(folder, "chromium"))
        with lock:
            drivers.append(driver)
        page = pd.Page(driver, "file://" + os.path.abspath(page_path))
        # After a failure the page is opened afresh: it may be in any state.
        opened = False
        while True:
            with lock:
                if not queue:
                    return
                index, case = queue.pop(0)

            def one():
                pixels, expected, last, message, fresh = run_case(page, case, references[index], opened)
                with lock:
                    on_fresh_page[0] += fresh
                check_case(case[0], pixels, expected, last, message)
            ok = opened = run(case[0], one)
            with lock:
                done[0] += 1
                failed[0] += 0 if ok else 1
                if done[0] % 50 == 0:
                    print("%d input sets in %.0f s" % (done[0], time.time() - started), flush=True)

    threads = [threading.Thread(target=run, args=("browser %d" % n, session, n)) for n in range(SESSIONS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    pool.shutdown(cancel_futures=True)
    expect(done[0] == len(table), "%d of %d input sets were run" % (done[0], len(table)))
    print("%d input sets in %d browsers: %d as --render draws and prints them; %d on a page opened afresh, "
          "the others on the page brought back by Home" % (len(table), SESSIONS, len(table) - failed[0],
                                                           on_fresh_page[0]))


def panel_events(driver, page, binary, work):
    """The table of event sequences that every front replays, made in the
    page as a user makes them: after each event the fields, the report and
    the picture are the panel model's (panel_events_replay prints them)."""
    replay = os.path.join(os.path.dirname(os.path.dirname(binary)), "tests", "support", "panel_events_replay")
    records = [json.loads(line) for line in
               subprocess.run([replay], check=True, capture_output=True, text=True).stdout.splitlines()]
    names = ["x1", "x2", "y1", "alfa", "beta", "y2"]
    sequence, last_typed, steps = None, None, 0
    for record in records:
        if record["sequence"] != sequence:
            sequence = record["sequence"]
            page.open()
            canvas = page.field("picture")
            before = 0
        event = record["event"]
        words = event.split(" ")
        if words[0] == "type":
            name, text = words[1], event[len("type ") + len(words[1]) + 1:]
            # The whole text replaced at once, as a paste replaces it; the
            # focus stays where it is, so that only "leave" leaves a field.
            page.js("const f = document.getElementById(arguments[0]); f.value = arguments[1];"
                    "f.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste'}));", name, text)
            if name in ("x1", "x2", "y1"):
                last_typed = name
        elif words[0] in ("leave", "leave-angle"):
            # Into the field, then to "Start": no other field takes the focus,
            # to be left by whatever comes next.
            field = page.field(last_typed if words[0] == "leave" else words[1])
            page.js("arguments[0].focus(); document.getElementById('start').focus()", field)
        elif words[0] == "step":
            arrow = driver.find_element(By.CSS_SELECTOR, '[data-spin="%s"][data-step="%s"]' % (words[1], words[2]))
            page.click(arrow)
        elif words[0] == "start":
            page.click(page.field("start"))
        elif words[0] in ("drag", "pan"):
            dx, dy = int(words[1]), int(words[2])
            chain = ActionChains(driver, duration=0)
            if words[0] == "pan":
                chain.key_down(Keys.SHIFT)
            chain.move_to_element(canvas).click_and_hold().move_by_offset(dx, dy).release()
            if words[0] == "pan":
                chain.key_up(Keys.SHIFT)
            chain.perform()
        elif words[0] == "zoom":
            notches, column, row = int(words[1]), int(words[2]), int(words[3])
            page.js("const c = document.getElementById('picture'), b = c.getBoundingClientRect();"
                    "c.dispatchEvent(new WheelEvent('wheel', {deltaY: -100 * arguments[0], deltaMode: 0,"
                    " clientX: b.left + arguments[1] + 0.5, clientY: b.top + arguments[2] + 0.5,"
                    " cancelable: true, bubbles: true}))", notches, column, row)
        elif words[0] == "reset":
            menu(driver, "reset")
        elif words[0] == "visibility":
            choose_visibility(driver, ["see-through", "hidden-dashed", "hidden-removed"].index(words[1]))
        else:
            raise pd.Failure("no such event %r" % event)
        page.dismiss()
        texts, shown, _, pixels = page.state(names)
        shown, before = shown[before:], len(shown)
        picture = zlib.crc32(pixels)
        where = "%s, after %r" % (sequence, event)
        expect(texts == record["texts"], "%s: the fields show %s, the panel %s" % (where, texts, record["texts"]))
        expect(" | ".join(shown) == record["report"],
               "%s: the page reported %r, the panel %r" % (where, shown, record["report"]))
        expect(picture == record["picture"], "%s: the picture is not the panel's" % where)
        steps += 1
    print("%d events of %d sequences: the fields, reports and pictures of the panel model"
          % (steps, len({r["sequence"] for r in records})))


def main():
    page_path, binary, work = sys.argv[1:4]
    driver = pd.start_browser(os.path.join(work, "chromium"))
    drivers = [driver]
    passed, failures = 0, []
    lock = threading.Lock()

    def run(name, body, *args):
        nonlocal passed
        try:
            body(*args)
            with lock:
                passed += 1
            return True
        except pd.Failure as failure:
            with lock:
                failures.append("%s: %s" % (name, failure))
                print("FAILED: %s: %s" % (name, failure), flush=True)
            return False
        except Exception as error:
            # A browser that went away fails its input set, not the others.
            with lock:
                failures.append("%s: %r" % (name, error))
                print("FAILED: %s: %r" % (name, error), flush=True)
            return False

    def table():
        try:
            run_table(page_path, binary, work, run, drivers)
        except pd.Failure as failure:
            with lock:
                failures.append("input sets: %s" % failure)
                print("FAILED: %s" % failure, flush=True)

    # The input sets in browsers of their own while this one goes through
    # the rest: each mostly waits for its page.
    table_thread = threading.Thread(target=table)
    table_thread.start()
    try:
        page = pd.Page(driver, "file://" + os.path.abspath(page_path))
        run("negative controls", negative_controls, page, binary, work)
        run("interactions", interactions, driver, page, binary, work)
        run("panel events", panel_events, driver, page, binary, work)
        run("pixel ratios", pixel_ratios, driver, page, binary, work)
        run("served", served, driver, page_path, binary, work)
        # The page as shipped has no hooks for measuring or exhausting its
        # memory; "?probe" adds them.
        probe = pd.Page(driver, page.url + "?probe")

        def no_hooks():
            page.open()
            hooks = page.js("return ['bench', 'heap', 'exhaustMemory', 'releaseMemory']"
                            ".filter((k) => k in window.palvoran)")
            expect(hooks == [], "the page offers %s without ?probe" % hooks)
            print("the page has no test hooks unless opened with ?probe")
        run("no test hooks", no_hooks)
        run("out of memory", out_of_memory, driver, probe, binary, work)
        run("heap", heap_steady, probe)
        table_thread.join()

        def console():
            errors = [e for d in drivers for e in pd.Page(d, "").console_errors()]
            expect(not errors, "errors reached the browser's console: %s" % errors)
            print("nothing reached the browsers' consoles")
        run("console", console)
    finally:
        table_thread.join()
        for d in drivers:
            d.quit()
    print("%d passed, %d failed" % (passed, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
