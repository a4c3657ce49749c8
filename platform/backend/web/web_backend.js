// The web page backend's JavaScript half (an emscripten library): window
// frames with a canvas each inside the page's desktop element
// (Module.desktop), the page's pointer and keyboard events queued for the
// program, glyphs drawn with the browser's fonts, the clipboard, and the
// points where the program hands the browser its turn.
//
// The program runs only while the browser is not: an event handler never
// calls into it, it only queues the event and wakes a program that waits.

var WebBackendLibrary = {
  $WebUi: {
    // The numbers of the layer's event kinds this half sends (EventKind in
    // backend.h).
    EV: {
      MouseMove: 0, MouseDown: 1, MouseUp: 2, KeyDown: 3, KeyUp: 4, Text: 5, Resize: 6,
      Close: 8, FocusGained: 9,
    },

    // Frame geometry in the layer's pixels. The page shows the layer's
    // pixels `zoom` CSS pixels wide: the program's window as a whole, frames
    // and all, is zoomed to fill the desktop, never below its design size
    // (the desktop scrolls instead). The zoom is always a whole number of
    // the screen's pixels, so that a canvas is never resampled.
    BORDER: 2,
    TITLE: 22,
    CLOSE_WIDTH: 20,
    CLOSE_HEIGHT: 18,
    TITLE_FONT: 13,
    zoom: 1,
    design: null, // the size the first resizable window was made with
    // The canvas's pixels each way per layer pixel the layer draws with: the
    // screen's pixels per layer pixel, or a whole fraction of them where a
    // window that large would hold more than MAX_PIXELS.
    scale: 1,
    ratio: 1, // the device pixel ratio the scale was taken at
    MAX_PIXELS: 3840 * 2160,
    // The dialogs are laid out for a narrow sans serif: Liberation Sans or
    // Arial, which share its proportions; DejaVu Sans is the wider fallback.
    FONT_FAMILY: '"Liberation Sans", Arial, "DejaVu Sans", sans-serif',

    ready: false,
    desktop: null,
    windows: null, // id -> window record, made in setup (the library copies only plain values)
    nextId: 1,
    active: 0,
    zOrder: 10,
    events: [],
    waiter: null,
    resume: null,
    channel: null,
    refreshRate: 60,
    frameRequested: false,
    hidden: false, // the page is hidden: the program is held where it yields
    clipboard: '',
    input: null,
    glyphCanvas: null,
    glyphContext: null,
    lastDown: null,

    setup: function () {
      if (WebUi.ready) return;
      WebUi.ready = true;
      WebUi.windows = new Map();
      WebUi.desktop = Module['desktop'] || document.body;

      WebUi.channel = new MessageChannel();
      WebUi.channel.port1.onmessage = function () {
        if (WebUi.hidden) return;
        var resume = WebUi.resume;
        WebUi.resume = null;
        if (resume) resume();
      };

      WebUi.glyphCanvas = document.createElement('canvas');
      WebUi.glyphContext = WebUi.glyphCanvas.getContext('2d', { willReadFrequently: true });

      // A hidden text field: focusing it while a tap is going on is what
      // brings up a touch screen's keyboard; what is typed there is passed on.
      var input = document.createElement('input');
      input.type = 'text';
      input.className = 'vx-keyboard';
      input.setAttribute('autocomplete', 'off');
      input.setAttribute('autocapitalize', 'off');
      input.setAttribute('autocorrect', 'off');
      input.setAttribute('spellcheck', 'false');
      input.setAttribute('aria-hidden', 'true');
      input.tabIndex = -1;
      input.style.cssText =
        'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;border:0;padding:0;' +
        'font-size:16px;pointer-events:none';
      WebUi.desktop.appendChild(input);
      input.addEventListener('input', WebUi.onInput);
      input.addEventListener('beforeinput', WebUi.onBeforeInput);
      WebUi.input = input;

      document.addEventListener('keydown', WebUi.onKey);
      document.addEventListener('keyup', WebUi.onKey);
      document.addEventListener('paste', function (e) {
        if (e.clipboardData) WebUi.clipboard = e.clipboardData.getData('text/plain');
      });
      WebUi.ratio = window.devicePixelRatio || 1;
      WebUi.scale = WebUi.scaleFor(WebUi.screenPixels(), 4);
      new ResizeObserver(WebUi.fitResizable).observe(WebUi.desktop);
      WebUi.watchPixelRatio();
      setInterval(WebUi.checkPixelRatio, 500);
      WebUi.hidden = document.visibilityState === 'hidden';
      document.addEventListener('visibilitychange', WebUi.onVisibility);
      WebUi.measureRefreshRate();
    },

    // The display's rate, from the spacing of animation frames.
    measureRefreshRate: function () {
      var stamps = [];
      function tick(t) {
        stamps.push(t);
        if (stamps.length < 31) return requestAnimationFrame(tick);
        var gaps = [];
        for (var i = 1; i < stamps.length; i++) gaps.push(stamps[i] - stamps[i - 1]);
        gaps.sort(function (a, b) { return a - b; });
        var median = gaps[gaps.length >> 1];
        if (median > 0) WebUi.refreshRate = Math.max(24, Math.min(240, Math.round(1000 / median)));
      }
      requestAnimationFrame(tick);
    },

    // A hidden page holds the program at its next yield, and at the end of
    // a wait that no input ended, so that it costs nothing behind another
    // tab; shown again, it goes on where it was.
    onVisibility: function () {
      WebUi.hidden = document.visibilityState === 'hidden';
      if (WebUi.hidden) return;
      if (WebUi.resume) WebUi.channel.port2.postMessage(0);
      var waiter = WebUi.waiter;
      if (waiter) waiter();
    },

    push: function (event) {
      WebUi.events.push(event);
      var waiter = WebUi.waiter;
      if (waiter) waiter();
    },

    latin1: function (ptr) {
      var s = '';
      for (var c = HEAPU8[ptr]; c; c = HEAPU8[++ptr]) s += String.fromCharCode(c);
      return s;
    },

    // Characters the layer can hold: Latin-1, others become '?'.
    toLatin1: function (text) {
      var out = '';
      for (var ch of text) {
        var c = ch.codePointAt(0);
        out += c < 256 ? ch : '?';
      }
      return out;
    },

    modifiers: function (e) {
      return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
    },

    // The layer's virtual key for a keyboard event, 0 for none.
    NAMED_KEYS: {
      Enter: 0x0d, Escape: 0x1b, Backspace: 0x08, Tab: 0x09, ' ': 0x20, Delete: 0x2e,
      Insert: 0x2d, Home: 0x24, End: 0x23, ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27,
      ArrowDown: 0x28, Shift: 0x10, Control: 0x11, Alt: 0x12,
    },
    virtualKey: function (e) {
      var named = WebUi.NAMED_KEYS[e.key];
      if (named) return named;
      if (e.key.length === 1) {
        var c = e.key.toUpperCase().charCodeAt(0);
        if ((c >= 65 && c <= 90) || (c >= 48 && c <= 57)) return c;
      }
      var f = /^F([0-9]{1,2})$/.exec(e.key);
      if (f && +f[1] >= 1 && +f[1] <= 12) return 0x6f + +f[1];
      // Shifted digits and Alt with a letter on some layouts: the key's place.
      var place = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(e.code || '');
      return place ? (place[1] || place[2]).charCodeAt(0) : 0;
    },

    onKey: function (e) {
      var win = WebUi.windows.get(WebUi.active);
      if (!win || !win.visible) return;
      // Keys meant for the rest of the page (its links) stay with the page.
      var target = e.target;
      if (target !== WebUi.input && target !== document.body && !WebUi.desktop.contains(target))
        return;
      if (e.isComposing || e.key === 'Unidentified' || e.key === 'Process') return;
      var down = e.type === 'keydown';
      var key = WebUi.virtualKey(e);
      // AltGr, which some layouts need for characters such as '@', comes as
      // Ctrl and Alt: it is neither to the program.
      var altGraph = e.getModifierState && e.getModifierState('AltGraph');
      var mods = altGraph ? WebUi.modifiers({ shiftKey: e.shiftKey }) : WebUi.modifiers(e);
      var handled = false;
      if (key) {
        WebUi.push({ kind: down ? WebUi.EV.KeyDown : WebUi.EV.KeyUp, window: WebUi.active, key: key,
          modifiers: mods });
        handled = true;
      }
      if (down && e.key.length === 1 && (altGraph || (!e.ctrlKey && !e.altKey && !e.metaKey))) {
        WebUi.push({ kind: WebUi.EV.Text, window: WebUi.active, text: WebUi.toLatin1(e.key),
          modifiers: mods });
        handled = true;
      }
      // Copy, cut and paste keep their default, which the clipboard needs.
      var clipboardKey = (e.ctrlKey || e.metaKey) && /^[cvx]$/i.test(e.key);
      if (handled && !clipboardKey) e.preventDefault();
    },

    // Typing on a touch screen's keyboard arrives as text, not as keys.
    onInput: function (e) {
      var input = WebUi.input;
      if (e.data && WebUi.active)
        WebUi.push({ kind: WebUi.EV.Text, window: WebUi.active, text: WebUi.toLatin1(e.data) });
      input.value = '';
    },
    onBeforeInput: function (e) {
      if (e.inputType === 'deleteContentBackward' && WebUi.active && !WebUi.input.value) {
        WebUi.push({ kind: WebUi.EV.KeyDown, window: WebUi.active, key: 0x08 });
        WebUi.push({ kind: WebUi.EV.KeyUp, window: WebUi.active, key: 0x08 });
        e.preventDefault();
      }
    },

    // Surface pixels of a pointer event on a window's canvas.
    point: function (win, e) {
      var r = win.canvas.getBoundingClientRect();
      var x = r.width > 0 ? ((e.clientX - r.left) * win.width) / r.width : 0;
      var y = r.height > 0 ? ((e.clientY - r.top) * win.height) / r.height : 0;
      return { x: Math.floor(x), y: Math.floor(y) };
    },

    // A press on a window gives the program the keyboard back from the
    // rest of the page (a file link clicked before, say).
    focusWindow: function (id) {
      var focused = document.activeElement;
      if (focused && focused !== document.body && !WebUi.desktop.contains(focused)) focused.blur();
      if (WebUi.active !== id) WebUi.push({ kind: WebUi.EV.FocusGained, window: id });
    },

    onPointer: function (win, e) {
      if (e.pointerType === 'mouse' && e.button > 0) return;
      var p = WebUi.point(win, e);
      var mods = WebUi.modifiers(e);
      if (e.type === 'pointerdown') {
        e.preventDefault();
        win.canvas.setPointerCapture(e.pointerId);
        WebUi.focusWindow(win.id);
        if (e.pointerType !== 'mouse') WebUi.touchKeyboard(win, p);
        var last = WebUi.lastDown;
        var double = last && last.id === win.id && e.timeStamp - last.time < 500 &&
          Math.abs(last.x - p.x) <= 4 && Math.abs(last.y - p.y) <= 4;
        WebUi.lastDown = double ? null : { id: win.id, time: e.timeStamp, x: p.x, y: p.y };
        // A tap has no hover before it: the position comes first.
        WebUi.push({ kind: WebUi.EV.MouseMove, window: win.id, x: p.x, y: p.y, modifiers: mods });
        WebUi.push({ kind: WebUi.EV.MouseDown, window: win.id, x: p.x, y: p.y, clicks: double ? 2 : 1,
          modifiers: mods });
      } else if (e.type === 'pointermove') {
        WebUi.push({ kind: WebUi.EV.MouseMove, window: win.id, x: p.x, y: p.y, modifiers: mods });
      } else {
        WebUi.push({ kind: WebUi.EV.MouseUp, window: win.id, x: p.x, y: p.y, modifiers: mods });
      }
    },

    // A tap on an edit field brings up the on-screen keyboard, a tap
    // elsewhere puts it away.
    touchKeyboard: function (win, p) {
      var onEdit = win.edits.some(function (r) {
        return p.x >= r[0] && p.x < r[2] && p.y >= r[1] && p.y < r[3];
      });
      if (onEdit) WebUi.input.focus({ preventScroll: true });
      else if (document.activeElement === WebUi.input) WebUi.input.blur();
    },

    // The desktop's size in the layer's pixels at the current zoom.
    desktopSize: function () {
      return {
        width: Math.floor(WebUi.desktop.clientWidth / WebUi.zoom),
        height: Math.floor(WebUi.desktop.clientHeight / WebUi.zoom),
      };
    },

    // The screen's pixels each way per layer pixel, a whole number: the most
    // at which the design size, frame included, fits the desktop, but never
    // so few that a layer pixel is less than a CSS pixel (at a ratio of 1.25,
    // 2: the zoom is 1.6, not 1, which would resample every canvas).
    screenPixels: function () {
      var ratio = WebUi.ratio, least = Math.ceil(ratio - 1e-9);
      var d = WebUi.design;
      if (!d) return least;
      var outerW = d.width + 2 * WebUi.BORDER, outerH = d.height + 2 * WebUi.BORDER + WebUi.TITLE;
      var z = Math.min(WebUi.desktop.clientWidth / outerW, WebUi.desktop.clientHeight / outerH);
      return Math.max(least, Math.floor(z * ratio + 1e-9));
    },

    // The largest whole fraction of the screen's pixels per layer pixel that
    // is at most `most`, so that each canvas pixel is still whole screen
    // pixels.
    scaleFor: function (pixels, most) {
      var scale = Math.max(1, Math.min(pixels, most));
      while (pixels % scale !== 0) scale--;
      return scale;
    },

    // Resizable windows fill the desktop at the zoom, and are never smaller
    // than their design size; the layer learns the new size.
    fittedSize: function () {
      var desk = WebUi.desktopSize(), d = WebUi.design || { width: 1, height: 1 };
      return {
        width: Math.max(d.width, desk.width - 2 * WebUi.BORDER),
        height: Math.max(d.height, desk.height - 2 * WebUi.BORDER - WebUi.TITLE),
      };
    },
    // The page's zoom or the screen changed the device's pixel ratio. Not
    // every browser tells (an emulated one does not): it is also looked at
    // twice a second.
    watchPixelRatio: function () {
      var query = matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
      query.addEventListener('change', function () {
        WebUi.fitResizable();
        WebUi.watchPixelRatio();
      }, { once: true });
    },
    checkPixelRatio: function () {
      if ((window.devicePixelRatio || 1) !== WebUi.ratio) WebUi.fitResizable();
    },

    fitResizable: function () {
      WebUi.ratio = window.devicePixelRatio || 1;
      var pixels = WebUi.screenPixels(), zoom = pixels / WebUi.ratio;
      if (zoom !== WebUi.zoom) {
        WebUi.zoom = zoom;
        WebUi.windows.forEach(WebUi.styleFrame);
      }
      // At most the pixels of a 4K screen for the desktop-filling window:
      // past that the browser takes the canvas the rest of the way.
      var size = WebUi.fittedSize();
      var most = Math.floor(Math.sqrt(WebUi.MAX_PIXELS / (size.width * size.height)));
      var scale = WebUi.scaleFor(pixels, Math.min(4, most));
      if (scale !== WebUi.scale) {
        // Every window is drawn anew at the new density.
        WebUi.scale = scale;
        WebUi.windows.forEach(function (win) {
          if (!win.resizable)
            WebUi.push({ kind: WebUi.EV.Resize, window: win.id, width: win.width, height: win.height });
        });
      }
      WebUi.windows.forEach(function (win) {
        if (!win.resizable) {
          WebUi.place(win, win.x, win.y);
          return;
        }
        var size = WebUi.fittedSize();
        if (size.width === win.width && size.height === win.height && win.scale === WebUi.scale)
          return;
        win.width = size.width;
        win.height = size.height;
        win.scale = WebUi.scale;
        WebUi.sizeCanvas(win);
        WebUi.push({ kind: WebUi.EV.Resize, window: win.id, width: size.width, height: size.height });
      });
    },

    // A frame's parts at the zoom, from its size in the layer's pixels.
    styleFrame: function (win) {
      var z = WebUi.zoom;
      win.frame.style.borderWidth = WebUi.BORDER * z + 'px';
      win.title.style.height = WebUi.TITLE * z + 'px';
      win.title.style.fontSize = WebUi.TITLE_FONT * z + 'px';
      win.close.style.width = WebUi.CLOSE_WIDTH * z + 'px';
      win.close.style.height = WebUi.CLOSE_HEIGHT * z + 'px';
      win.close.style.fontSize = 14 * z + 'px';
      WebUi.sizeCanvas(win);
      WebUi.place(win, win.x, win.y);
    },
    sizeCanvas: function (win) {
      win.canvas.dataset.layerWidth = win.width;
      win.canvas.dataset.layerHeight = win.height;
      win.canvas.style.width = win.width * WebUi.zoom + 'px';
      win.canvas.style.height = win.height * WebUi.zoom + 'px';
    },

    // Places a window with its surface at (x, y) of the desktop, in the
    // layer's pixels, kept inside the desktop as far as it fits.
    place: function (win, x, y) {
      var desk = WebUi.desktopSize();
      var outerW = win.width + 2 * WebUi.BORDER;
      var outerH = win.height + 2 * WebUi.BORDER + WebUi.TITLE;
      var left = x - WebUi.BORDER, top = y - WebUi.BORDER - WebUi.TITLE;
      left = Math.max(0, Math.min(left, desk.width - outerW));
      top = Math.max(0, Math.min(top, desk.height - outerH));
      win.frame.style.left = left * WebUi.zoom + 'px';
      win.frame.style.top = top * WebUi.zoom + 'px';
      win.x = left + WebUi.BORDER;
      win.y = top + WebUi.BORDER + WebUi.TITLE;
      WebUi.snapToScreen(win);
    },

    // The bar above the desktop, and a frame's border (which the browser
    // rounds its own way) and title bar, need not be whole screen pixels at
    // every ratio: the frame is moved by the part of a screen pixel that
    // puts its canvas's corner on one, so that the canvas is shown without
    // resampling. A hidden frame is snapped when it is shown.
    snapToScreen: function (win) {
      if (!win.visible) return;
      var r = win.canvas.getBoundingClientRect(), ratio = WebUi.ratio;
      var dx = Math.round(r.left * ratio) - r.left * ratio;
      var dy = Math.round(r.top * ratio) - r.top * ratio;
      var style = win.frame.style;
      if (Math.abs(dx) > 0.01) style.left = parseFloat(style.left) + dx / ratio + 'px';
      if (Math.abs(dy) > 0.01) style.top = parseFloat(style.top) + dy / ratio + 'px';
    },

    // Where a dialog's surface goes: centred over the part of the window it
    // belongs to (the active one) that is in view, or over the view.
    centredOverOwner: function (width, height) {
      var z = WebUi.zoom, desk = WebUi.desktop;
      var view = { left: desk.scrollLeft / z, top: desk.scrollTop / z,
        right: (desk.scrollLeft + desk.clientWidth) / z, bottom: (desk.scrollTop + desk.clientHeight) / z };
      var owner = WebUi.windows.get(WebUi.active);
      var area = view;
      if (owner && owner.visible) {
        var r = { left: Math.max(view.left, owner.x), top: Math.max(view.top, owner.y),
          right: Math.min(view.right, owner.x + owner.width), bottom: Math.min(view.bottom, owner.y + owner.height) };
        if (r.right > r.left && r.bottom > r.top) area = r;
      }
      var outerH = height + WebUi.TITLE;
      return {
        x: Math.round((area.left + area.right - width) / 2),
        y: Math.round((area.top + area.bottom - outerH) / 2) + WebUi.TITLE,
      };
    },

    // Dragging a fixed-size window by its title bar.
    dragTitle: function (win, e) {
      var startX = e.clientX, startY = e.clientY, x = win.x, y = win.y;
      var bar = win.title;
      bar.setPointerCapture(e.pointerId);
      function move(m) {
        WebUi.place(win, x + Math.round((m.clientX - startX) / WebUi.zoom),
          y + Math.round((m.clientY - startY) / WebUi.zoom));
      }
      function end() {
        bar.removeEventListener('pointermove', move);
        bar.removeEventListener('pointerup', end);
        bar.removeEventListener('pointercancel', end);
      }
      bar.addEventListener('pointermove', move);
      bar.addEventListener('pointerup', end);
      bar.addEventListener('pointercancel', end);
    },

    createWindow: function (caption, x, y, width, height, resizable) {
      WebUi.setup();
      var id = WebUi.nextId++;
      var frame = document.createElement('div');
      frame.className = 'vx-window' + (resizable ? ' vx-resizable' : '');
      frame.style.cssText = 'position:absolute;display:none;box-sizing:content-box;border-style:solid';
      var title = document.createElement('div');
      title.className = 'vx-title';
      title.style.cssText = 'display:flex;align-items:center;' +
        'overflow:hidden;white-space:nowrap;user-select:none;touch-action:none';
      var text = document.createElement('span');
      text.className = 'vx-caption';
      text.textContent = caption;
      var close = document.createElement('button');
      close.className = 'vx-close';
      close.type = 'button';
      close.textContent = '\u00d7';
      close.setAttribute('aria-label', 'Close');
      title.appendChild(text);
      title.appendChild(close);
      var canvas = document.createElement('canvas');
      canvas.className = 'vx-canvas';
      canvas.width = width;
      canvas.height = height;
      canvas.style.cssText = 'display:block;touch-action:none';
      frame.appendChild(title);
      frame.appendChild(canvas);
      WebUi.desktop.appendChild(frame);

      var win = {
        id: id, frame: frame, title: title, caption: text, close: close, canvas: canvas,
        context: canvas.getContext('2d'), image: null, resizable: !!resizable, visible: false,
        width: width, height: height, x: 0, y: 0, pending: null, edits: [],
      };
      frame.dataset.caption = caption;
      WebUi.windows.set(id, win);

      if (win.resizable) {
        if (!WebUi.design) WebUi.design = { width: width, height: height };
        win.x = WebUi.BORDER;
        win.y = WebUi.BORDER + WebUi.TITLE;
        WebUi.styleFrame(win);
        WebUi.fitResizable();
      } else {
        var at = WebUi.centredOverOwner(width, height);
        win.x = at.x;
        win.y = at.y;
        WebUi.styleFrame(win);
      }

      ['pointerdown', 'pointermove', 'pointerup', 'pointercancel'].forEach(function (type) {
        canvas.addEventListener(type, function (e) { WebUi.onPointer(win, e); });
      });
      title.addEventListener('pointerdown', function (e) {
        if (e.target === close) return;
        e.preventDefault();
        WebUi.focusWindow(id);
        if (!win.resizable) WebUi.dragTitle(win, e);
      });
      close.addEventListener('click', function () {
        WebUi.push({ kind: WebUi.EV.Close, window: id });
      });
      return id;
    },

    drawFrames: function () {
      WebUi.frameRequested = false;
      WebUi.windows.forEach(function (win) {
        var f = win.pending;
        if (!f) return;
        win.pending = null;
        var canvas = win.canvas;
        if (canvas.width !== f.width || canvas.height !== f.height) {
          canvas.width = f.width;
          canvas.height = f.height;
          win.image = null;
        }
        if (!win.image) win.image = win.context.createImageData(f.width, f.height);
        win.image.data.set(HEAPU8.subarray(f.ptr, f.ptr + f.width * f.height * 4));
        win.context.putImageData(win.image, 0, 0);
      });
    },

    font: function (bold, pixelSize) {
      return (bold ? 'bold ' : '') + pixelSize + 'px ' + WebUi.FONT_FAMILY;
    },
  },

  web_create_window: function (caption, x, y, width, height, resizable) {
    return WebUi.createWindow(WebUi.latin1(caption), x, y, width, height, resizable);
  },

  web_destroy_window: function (id) {
    var win = WebUi.windows.get(id);
    if (!win) return;
    win.frame.remove();
    WebUi.windows.delete(id);
    if (WebUi.active === id) WebUi.active = 0;
  },

  web_set_caption: function (id, caption) {
    var win = WebUi.windows.get(id);
    if (!win) return;
    win.caption.textContent = WebUi.latin1(caption);
    win.frame.dataset.caption = win.caption.textContent;
  },

  web_show_window: function (id, show) {
    var win = WebUi.windows.get(id);
    if (!win) return;
    win.visible = !!show;
    win.frame.style.display = show ? 'block' : 'none';
    if (show) WebUi.place(win, win.x, win.y);
  },

  web_resize_window: function (id, width, height) {
    var win = WebUi.windows.get(id);
    if (!win) return;
    if (win.resizable) {
      // The desktop decides; the layer hears back what it is.
      var size = WebUi.fittedSize();
      if (size.width !== width || size.height !== height)
        WebUi.push({ kind: WebUi.EV.Resize, window: id, width: size.width, height: size.height });
      return;
    }
    win.width = width;
    win.height = height;
    WebUi.sizeCanvas(win);
    WebUi.place(win, win.x, win.y);
  },

  web_get_position: function (id, x, y) {
    var win = WebUi.windows.get(id);
    HEAP32[x >> 2] = win ? win.x : 0;
    HEAP32[y >> 2] = win ? win.y : 0;
  },

  web_activate: function (id) {
    var win = WebUi.windows.get(id);
    if (!win) return;
    WebUi.windows.forEach(function (w) { w.frame.classList.toggle('vx-active', w === win); });
    win.frame.style.zIndex = String(++WebUi.zOrder);
    WebUi.active = id;
  },

  web_present: function (id, ptr, width, height) {
    var win = WebUi.windows.get(id);
    if (!win) return;
    win.pending = { ptr: ptr, width: width, height: height };
    if (!WebUi.frameRequested) {
      WebUi.frameRequested = true;
      requestAnimationFrame(WebUi.drawFrames);
    }
  },

  web_set_edit_fields: function (id, rects, count) {
    var win = WebUi.windows.get(id);
    if (!win) return;
    var edits = [];
    for (var i = 0; i < count; i++) {
      var p = (rects >> 2) + 4 * i;
      edits.push([HEAP32[p], HEAP32[p + 1], HEAP32[p + 2], HEAP32[p + 3]]);
    }
    win.edits = edits;
  },

  // Fills the record laid out in web_backend.cpp; 0 when nothing is waiting.
  web_poll_event: function (record, textCapacity) {
    var e = WebUi.events.shift();
    if (!e) return 0;
    var p = record >> 2;
    HEAP32[p] = e.kind;
    HEAP32[p + 1] = e.window;
    HEAP32[p + 2] = e.x || 0;
    HEAP32[p + 3] = e.y || 0;
    HEAP32[p + 4] = e.clicks || 1;
    HEAP32[p + 5] = e.modifiers || 0;
    HEAP32[p + 6] = e.key || 0;
    HEAP32[p + 7] = e.width || 0;
    HEAP32[p + 8] = e.height || 0;
    var text = (e.text || '').slice(0, textCapacity);
    HEAP32[p + 9] = text.length;
    for (var i = 0; i < text.length; i++) HEAPU8[record + 40 + i] = text.charCodeAt(i);
    return 1;
  },

  // The program calls an import that suspends it once more when it
  // resumes, so this one always goes through handleSleep (which returns at
  // once when woken at once).
  web_wait_event: function (milliseconds) {
    Asyncify.handleSleep(function (wakeUp) {
      if (WebUi.events.length) return wakeUp();
      var timer = 0;
      function done() {
        clearTimeout(timer);
        WebUi.waiter = null;
        wakeUp();
      }
      function timeUp() {
        if (!WebUi.hidden) done();
      }
      timer = setTimeout(timeUp, milliseconds);
      WebUi.waiter = done;
    });
  },

  // A task of its own, without the delay timers add, lets the browser draw
  // and deliver input before the program goes on.
  web_yield: function () {
    Asyncify.handleSleep(function (wakeUp) {
      WebUi.resume = wakeUp;
      if (!WebUi.hidden) WebUi.channel.port2.postMessage(0);
    });
  },

  web_refresh_rate: function () {
    return WebUi.refreshRate;
  },

  web_surface_scale: function () {
    WebUi.setup();
    return WebUi.scale;
  },

  web_clipboard_text: function () {
    var text = WebUi.clipboard;
    var ptr = _malloc(text.length + 1);
    for (var i = 0; i < text.length; i++) HEAPU8[ptr + i] = text.charCodeAt(i);
    HEAPU8[ptr + text.length] = 0;
    return ptr;
  },
  web_clipboard_text__deps: ['malloc'],

  web_set_clipboard_text: function (text) {
    WebUi.clipboard = WebUi.latin1(text);
    if (navigator.clipboard) navigator.clipboard.writeText(WebUi.clipboard).catch(function () {});
  },

  web_font_metrics: function (bold, pixelSize, ascent, descent, averageWidth) {
    WebUi.setup();
    var ctx = WebUi.glyphContext;
    ctx.font = WebUi.font(bold, pixelSize);
    var m = ctx.measureText('Hg');
    var a = m.fontBoundingBoxAscent, d = m.fontBoundingBoxDescent;
    HEAP32[ascent >> 2] = Math.ceil(a !== undefined ? a : pixelSize * 0.93);
    HEAP32[descent >> 2] = Math.ceil(d !== undefined ? d : pixelSize * 0.24);
    var total = 0;
    for (var c = 97; c <= 122; c++)
      total += Math.round(ctx.measureText(String.fromCharCode(c)).width);
    HEAP32[averageWidth >> 2] = Math.floor((total + 13) / 26);
  },

  web_glyph_advance: function (bold, pixelSize, code) {
    var ctx = WebUi.glyphContext;
    ctx.font = WebUi.font(bold, pixelSize);
    return Math.round(ctx.measureText(String.fromCharCode(code)).width);
  },

  // The glyph's coverage, one byte per pixel, pen at (originX, baseline).
  web_glyph_mask: function (bold, pixelSize, code, alpha, width, height, originX) {
    var canvas = WebUi.glyphCanvas, ctx = WebUi.glyphContext;
    canvas.width = Math.max(1, width);
    canvas.height = Math.max(1, height);
    ctx.font = WebUi.font(bold, pixelSize);
    var ascent = Math.ceil(ctx.measureText('Hg').fontBoundingBoxAscent || pixelSize * 0.93);
    ctx.clearRect(0, 0, width, height);
    ctx.fillStyle = '#fff';
    ctx.textBaseline = 'alphabetic';
    ctx.fillText(String.fromCharCode(code), originX, ascent);
    var data = ctx.getImageData(0, 0, width, height).data;
    for (var i = 0; i < width * height; i++) HEAPU8[alpha + i] = data[4 * i + 3];
  },

  web_program_ended: function (status) {
    if (Module['onProgramEnded']) Module['onProgramEnded'](status);
  },
};

autoAddDeps(WebBackendLibrary, '$WebUi');
mergeInto(LibraryManager.library, WebBackendLibrary);
