// The page's controls over the panel compiled to WebAssembly.  Every rule
// (reading the texts, the upper y, the angles' range and step, the drawing)
// is the panel's; this script only passes events on and shows the result.
"use strict";

(function () {
  const FIELD = { x1: 0, x2: 1, y1: 2, alfa: 3, beta: 4, y2: 5 };
  const $ = (id) => document.getElementById(id);
  const canvas = $("picture");
  const context = canvas.getContext("2d", { alpha: false });
  const menu = $("menu");
  const report = $("report");
  let m = null; // the module
  let image = null; // the picture's bytes in the module's memory
  let showAxes = false;
  let dragging = false;
  let panning = false; // Shift held as the drag began: it moves the picture
  let wheelRest = 0; // wheel movement short of a whole notch
  let lastX = 0, lastY = 0;
  const shown = []; // every report shown, for whoever drives the page
  const held = []; // memory taken by the probe's exhaustMemory

  // The panel's report when memory runs out, read once the module is there
  // (a text it cannot hand over then is one it could not make).
  let outOfMemory = "";
  // Texts in and out of the module's memory; null when there was no
  // memory for the text.
  function withText(text, body) {
    const size = m.lengthBytesUTF8(text) + 1;
    const at = m._malloc(size);
    if (!at) return null;
    try {
      m.stringToUTF8(text, at, size);
      return body(at);
    } finally {
      m._free(at);
    }
  }
  const textOf = (at) => (at ? m.UTF8ToString(at) : null);

  // A text typed into a field, to the panel; false, with the report shown,
  // when it could not take it.
  function typeText(name, text) {
    const failure = withText(text, (at) => {
      m._pv_type(FIELD[name], at);
      return textOf(m._pv_failure());
    });
    if (failure === "") return true;
    showReport(failure === null ? outOfMemory : failure);
    return false;
  }

  let redraws = 0;
  function paint() {
    ++redraws;
    const at = m._pv_rgba(showAxes ? 1 : 0);
    // The canvas keeps what it showed; the report says why.
    if (!at) {
      showReport(textOf(m._pv_failure()));
      return;
    }
    // A view of the module's bytes, made again when its memory has grown.
    if (!image || image.data.buffer !== m.HEAPU8.buffer || image.data.byteOffset !== at)
      image = new ImageData(new Uint8ClampedArray(m.HEAPU8.buffer, at, canvas.width * canvas.height * 4),
                            canvas.width, canvas.height);
    const box = m._pv_changed() >> 2;
    const [left, top, right, bottom] = m.HEAP32.subarray(box, box + 4);
    if (right > left && bottom > top) context.putImageData(image, 0, 0, left, top, right - left, bottom - top);
  }

  // The fields show the panel's texts; a field being edited keeps its caret.
  function showTexts() {
    for (const name of Object.keys(FIELD)) {
      const field = $(name);
      const text = textOf(m._pv_text(FIELD[name]));
      if (field.value !== text) field.value = text;
    }
  }

  // After each event: the picture if it was drawn, the texts, the report.
  // `focused` is the control that has (or is taking) the focus, which it
  // gets back when the report is closed.
  let lastDrawingReport = "";
  function settle(focused) {
    const message = textOf(m._pv_message());
    if (m._pv_redrawn()) {
      paint();
      lastDrawingReport = message;
    }
    showTexts();
    if (message) showReport(message, focused);
  }

  // A step of the view: refused, it changes nothing and says so by a short
  // red flash of the picture's outline (the page has no bell; an outline,
  // unlike a movement, leaves where the pointer meets the picture alone).
  let refusals = 0;
  function step(body) {
    body();
    if (m._pv_refused()) {
      ++refusals;
      canvas.animate([{ outline: "3px solid #d9342b" }, { outline: "3px solid transparent" }], 300);
    }
    settle();
  }

  let focusAfterReport = null;
  let pendingReports = 0;
  // Shown once the event that raised it is over: a modal box taking the
  // focus in the middle of a key press would lose the keys typed next.
  function showReport(text, focused) {
    ++pendingReports;
    setTimeout(() => {
      --pendingReports;
      showReportNow(text, focused);
    }, 0);
  }
  let caretOf = {};
  function showReportNow(text, focused) {
    shown.push(text);
    $("report-text").textContent = text;
    if (!report.open) {
      focusAfterReport = focused || document.activeElement;
      const field = focusAfterReport;
      caretOf = field && field.tagName === "INPUT" ? { field, start: field.selectionStart, end: field.selectionEnd } : {};
      report.showModal();
    }
    $("report-ok").focus();
  }
  $("report-ok").addEventListener("click", () => report.close());
  // OK and Escape close it; the control that had the focus has it again.
  // A field gets its caret back where it was.
  report.addEventListener("close", () => {
    const to = focusAfterReport;
    focusAfterReport = null;
    if (!to || !to.focus) return;
    const caret = to === caretOf.field ? caretOf : null;
    to.focus();
    if (caret) to.setSelectionRange(caret.start, caret.end);
  });

  // Whether a focus change leaves a field: only a move to another control
  // of the panel does, not the page losing focus, nor the view, the menu or
  // a report taking it.
  function leaves(event) {
    if (!document.hasFocus() || report.open) return false;
    const to = event.relatedTarget;
    return !(to && (to === canvas || menu.contains(to) || report.contains(to)));
  }
  function showStart(field) {
    field.setSelectionRange(0, 0);
    field.scrollLeft = 0;
  }

  for (const name of ["x1", "x2", "y1"]) {
    const field = $(name);
    // A text the panel could not take is not shown as if it had.
    field.addEventListener("input", () => typeText(name, field.value) || showTexts());
    field.addEventListener("blur", (event) => {
      if (!leaves(event)) return;
      showStart(field);
      m._pv_leave_field();
      settle(event.relatedTarget);
    });
  }

  // The spin edits: digits, signs and the decimal point may be typed;
  // Up and Down step, Enter is refused.
  const accepted = /^[0-9+\-.]*$/;
  for (const name of ["alfa", "beta"]) {
    const field = $(name);
    field.addEventListener("beforeinput", (event) => {
      if (event.inputType === "insertText" && event.data !== null && !accepted.test(event.data))
        event.preventDefault();
    });
    field.addEventListener("input", () => {
      if (typeText(name, field.value)) settle();
      else showTexts();
    });
    field.addEventListener("keydown", (event) => {
      if (event.key === "ArrowUp" || event.key === "ArrowDown") {
        event.preventDefault();
        m._pv_step_angle(FIELD[name], event.key === "ArrowUp" ? 1 : -1);
        settle();
      } else if (event.key === "Enter") {
        event.preventDefault();
      }
    });
    field.addEventListener("blur", (event) => {
      if (!leaves(event)) return;
      showStart(field);
      m._pv_leave_angle(FIELD[name]);
      settle(event.relatedTarget);
    });
  }
  // The arrows step at a press, and again while held.
  for (const arrow of document.querySelectorAll("[data-spin]")) {
    let timer = 0;
    const step = () => {
      m._pv_step_angle(FIELD[arrow.dataset.spin], Number(arrow.dataset.step));
      settle();
    };
    const stop = () => clearTimeout(timer);
    arrow.addEventListener("mousedown", (event) => {
      if (event.button !== 0) return;
      event.preventDefault(); // the field keeps the focus
      step();
      const again = () => { step(); timer = setTimeout(again, 100); };
      timer = setTimeout(again, 400);
    });
    arrow.addEventListener("mouseup", stop);
    arrow.addEventListener("mouseleave", stop);
  }

  $("start").addEventListener("click", () => {
    m._pv_start();
    settle();
  });

  // The panel's focus order, round: Start, x, x, y, the two angles.
  const order = ["start", "x1", "x2", "y1", "alfa", "beta"].map($);
  document.getElementById("panel").addEventListener("keydown", (event) => {
    if (event.key !== "Tab") return;
    const at = order.indexOf(document.activeElement);
    if (at < 0) return;
    event.preventDefault();
    order[(at + (event.shiftKey ? order.length - 1 : 1)) % order.length].focus();
  });

  // Dragging in the view turns it, one degree a picture pixel.
  function pictureAt(event) {
    const box = canvas.getBoundingClientRect();
    return [Math.floor(((event.clientX - box.left) * canvas.width) / box.width),
            Math.floor(((event.clientY - box.top) * canvas.height) / box.height)];
  }
  canvas.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    hideMenu();
    canvas.focus();
    canvas.setPointerCapture(event.pointerId);
    dragging = true;
    panning = event.shiftKey;
    [lastX, lastY] = pictureAt(event);
  });
  canvas.addEventListener("pointermove", (event) => {
    if (!dragging || !(event.buttons & 1)) return;
    const [x, y] = pictureAt(event);
    const dx = x - lastX, dy = y - lastY;
    lastX = x;
    lastY = y;
    if (dx === 0 && dy === 0) return;
    if (panning) m._pv_pan(dx, dy);
    else m._pv_turn(dx, dy);
    settle();
  });
  // The wheel zooms about the pixel under the pointer, a notch (100 CSS
  // pixels of scrolling, or 3 lines) at a time; away from the user zooms in.
  canvas.addEventListener("wheel", (event) => {
    event.preventDefault();
    const perNotch = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? 3 : event.deltaMode === WheelEvent.DOM_DELTA_PAGE ? 1 : 100;
    wheelRest -= event.deltaY / perNotch;
    const notches = Math.trunc(wheelRest);
    if (notches === 0) return;
    wheelRest -= notches;
    const [x, y] = pictureAt(event);
    step(() => m._pv_zoom(notches, x, y));
  }, { passive: false });
  const endDrag = () => { dragging = false; };
  canvas.addEventListener("pointerup", endDrag);
  canvas.addEventListener("pointercancel", endDrag);

  // The view's menu: the right button, the Menu key or Shift+F10.
  function hideMenu() { menu.style.display = "none"; }
  canvas.addEventListener("contextmenu", (event) => {
    event.preventDefault();
    const box = canvas.getBoundingClientRect();
    const x = event.clientX || box.left + 8, y = event.clientY || box.top + 8;
    menu.style.left = x + "px";
    menu.style.top = y + "px";
    menu.style.display = "block";
    menu.querySelector("button").focus();
  });
  menu.addEventListener("keydown", (event) => {
    const items = [...menu.querySelectorAll("button")];
    const at = items.indexOf(document.activeElement);
    if (event.key === "Escape") { hideMenu(); canvas.focus(); }
    else if (event.key === "ArrowDown") items[(at + 1) % items.length].focus();
    else if (event.key === "ArrowUp") items[(at + items.length - 1) % items.length].focus();
    else return;
    event.preventDefault();
  });
  document.addEventListener("pointerdown", (event) => { if (!menu.contains(event.target)) hideMenu(); });
  menu.addEventListener("click", (event) => {
    const action = event.target.dataset && event.target.dataset.action;
    if (!action) return;
    hideMenu();
    canvas.focus();
    if (action === "png") savePng();
    else if (action === "svg") saveSvg();
    else if (action === "copy") copyPicture();
    else if (action === "reset") step(() => m._pv_reset_view());
    else if (action === "axes") {
      showAxes = !showAxes;
      event.target.setAttribute("aria-checked", String(showAxes));
      paint();
    } else if (action === "visibility") {
      // The panel keeps the choice and redraws once it has read the inputs.
      m._pv_set_visibility(Number(event.target.dataset.visibility));
      for (const item of menu.querySelectorAll('[data-action="visibility"]'))
        item.setAttribute("aria-checked", String(item === event.target));
      settle();
    }
  });
  // The view's keys, as in the windows: Home resets, Ctrl and + or -
  // zooms about the middle, Shift and an arrow moves the picture.
  const PAN_STEP = 50;
  canvas.addEventListener("keydown", (event) => {
    const pans = { ArrowLeft: [-PAN_STEP, 0], ArrowRight: [PAN_STEP, 0], ArrowUp: [0, -PAN_STEP], ArrowDown: [0, PAN_STEP] };
    let taken = true;
    if (event.key === "Home" && !event.ctrlKey && !event.shiftKey) step(() => m._pv_reset_view());
    else if ((event.ctrlKey || event.metaKey) && (event.key === "+" || event.key === "=")) step(() => m._pv_zoom(1, canvas.width / 2, canvas.height / 2));
    else if ((event.ctrlKey || event.metaKey) && event.key === "-") step(() => m._pv_zoom(-1, canvas.width / 2, canvas.height / 2));
    else if (event.shiftKey && pans[event.key]) step(() => m._pv_pan(...pans[event.key]));
    else taken = false;
    if (taken) event.preventDefault();
  });
  canvas.addEventListener("keydown", (event) => {
    if (!(event.ctrlKey || event.metaKey)) return;
    if (event.key === "s") { event.preventDefault(); savePng(); }
    else if (event.key === "c") { event.preventDefault(); copyPicture(); }
  });

  // The picture without the axes figure, which is never part of it; null,
  // with the report shown, when it could not be made.
  function pictureCanvas() {
    // What the view shows, the axes figure too when it is on, as the
    // windows save and copy it.
    const at = m._pv_rgba(showAxes ? 1 : 0);
    if (!at) {
      showReport(textOf(m._pv_failure()));
      return null;
    }
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const data = new ImageData(canvas.width, canvas.height);
    data.data.set(m.HEAPU8.subarray(at, at + data.data.length));
    copy.getContext("2d").putImageData(data, 0, 0);
    return copy;
  }
  function download(blob, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  function savePng() {
    const picture = pictureCanvas();
    if (picture) picture.toBlob((blob) => download(blob, "palvoran.png"), "image/png");
  }
  function saveSvg() {
    const svg = textOf(m._pv_svg(showAxes ? 1 : 0));
    if (svg === null) {
      showReport(textOf(m._pv_failure()));
      return;
    }
    download(new Blob([svg], { type: "image/svg+xml" }), "palvoran.svg");
  }
  function copyPicture() {
    const picture = pictureCanvas();
    if (!picture) return;
    picture.toBlob((blob) => {
      const failed = (why) => showReport("cannot copy the picture: " + why + ".");
      if (!navigator.clipboard || typeof ClipboardItem === "undefined") {
        failed("this page has no clipboard here (open it from disk or over https)");
        return;
      }
      navigator.clipboard.write([new ClipboardItem({ "image/png": blob })]).catch((e) => failed(e.message));
    }, "image/png");
  }

  // One picture pixel on a whole number of device pixels, at any zoom.
  function fitPixels() {
    const ratio = window.devicePixelRatio || 1;
    const whole = Math.max(1, Math.round(ratio));
    canvas.style.width = (canvas.width * whole) / ratio + "px";
    canvas.style.height = (canvas.height * whole) / ratio + "px";
    matchMedia("(resolution: " + ratio + "dppx)").addEventListener("change", fitPixels, { once: true });
  }

  // For whoever drives or measures the page.
  window.palvoran = {
    reports: shown,
    get redraws() { return redraws; },
    get pendingReports() { return pendingReports; },
    // How many steps of the view were refused.
    get refusals() { return refusals; },
    // The report of the last drawing command, empty when it ended well.
    get lastDrawingReport() { return lastDrawingReport; },
  };

  // The measuring and the memory exhaustion, for the benchmark and the
  // browser stage only: a page opened with "?probe".
  if (new URLSearchParams(location.search).has("probe")) {
    Object.assign(window.palvoran, {
      // Median milliseconds of `count` redraws at new angles, each timed
      // alone and in batches of `batch`, as a drag redraws.
      bench(count, batch) {
        const single = [], batched = [];
        let step = 0;
        const redraw = () => {
          m._pv_set_angles(1 + (step % 89), 1 + (Math.floor(step / 89) % 89));
          ++step;
          paint();
        };
        for (let i = 0; i < count; ++i) {
          const t0 = performance.now();
          redraw();
          single.push(performance.now() - t0);
        }
        for (let i = 0; i < count / batch; ++i) {
          const t0 = performance.now();
          for (let j = 0; j < batch; ++j) redraw();
          batched.push((performance.now() - t0) / batch);
        }
        // The drawing alone, without the canvas.
        const drawing = [];
        for (let i = 0; i < count / batch; ++i) {
          const t0 = performance.now();
          for (let j = 0; j < batch; ++j, ++step) m._pv_set_angles(1 + (step % 89), 1 + (Math.floor(step / 89) % 89));
          drawing.push((performance.now() - t0) / batch);
        }
        paint();
        const median = (v) => { v.sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };
        showTexts();
        return { single: median(single), batched: median(batched), drawing: median(drawing), redraws: count * 3,
                 heap: m.HEAPU8.length };
      },
      heap: () => m.HEAPU8.length,
      // Takes every free byte of the module's memory, to show how the page
      // runs out of it; releaseMemory gives it back.
      exhaustMemory() {
        for (let size = 1 << 30; size >= 1;) {
          const at = m._malloc(size);
          if (at) held.push(at);
          else size >>= 1;
        }
        return held.length;
      },
      releaseMemory() {
        while (held.length) m._free(held.pop());
      },
    });
  }

  PalvoranModule().then((module) => {
    m = module;
    outOfMemory = textOf(m._pv_out_of_memory());
    fitPixels();
    showTexts();
    paint();
    $("start").focus();
    window.palvoran.ready = performance.now();
  });
})();
