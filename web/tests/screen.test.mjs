// The page on screens of every size and density, and behind other tabs: the
// program's window zoomed as a whole to the viewport (never below its design
// size, which scrolls on a phone), dialogs centred over their owner in view,
// drawing at the screen's density, and the program held while the page is
// hidden, going on where it was.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  MAIN_CAPTION, download, frameSelector, grab, menuKeys, openProgram, pixel, splitReports,
  startBrowser, waitForDialog, waitForDialogClosed,
} from './harness.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(async () => {
  await session.close();
});

const SAMPLE_SIZE_CAPTION = 'Number of Values to be Averaged';

// A window's frame and canvas on the page (CSS pixels), and the canvas's
// size in the layer's pixels.
function windowBox(page, caption) {
  return page.evaluate((selector) => {
    const frame = document.querySelector(selector);
    const canvas = frame.querySelector('canvas');
    const f = frame.getBoundingClientRect(), c = canvas.getBoundingClientRect();
    return { frame: { left: f.left, top: f.top, right: f.right, bottom: f.bottom },
      canvas: { width: c.width, height: c.height } };
  }, frameSelector(caption));
}

// How many CSS pixels wide a window shows each of its layer's pixels.
function zoomOf(page, caption) {
  return page.evaluate((selector) => {
    const canvas = document.querySelector(selector + ' canvas');
    return canvas.getBoundingClientRect().width / Number(canvas.dataset.layerWidth);
  }, frameSelector(caption));
}

test('on a phone the window keeps its design size and the page scrolls to it; a dialog opens in view', async () => {
  const context = await session.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true });
  const page = await openProgram(context, session.url);
  const main = await windowBox(page, MAIN_CAPTION);
  // 800 client pixels wide at a zoom of 1, the menu bar above 600 of them.
  assert.equal(main.canvas.width, 800);
  assert.ok(main.canvas.height >= 600 + 18, `height ${main.canvas.height}`);
  const scroll = await page.evaluate(() => {
    const d = document.getElementById('desktop');
    return { scrollable: d.scrollWidth - d.clientWidth, view: d.getBoundingClientRect() };
  });
  assert.ok(scroll.scrollable > 0);

  await menuKeys(page, 'S', 'N');
  await waitForDialog(page, SAMPLE_SIZE_CAPTION);
  const dialog = await windowBox(page, SAMPLE_SIZE_CAPTION);
  assert.ok(dialog.frame.left >= 0 && dialog.frame.right <= 390, JSON.stringify(dialog.frame));
  assert.ok(dialog.frame.top >= scroll.view.top && dialog.frame.bottom <= 844, JSON.stringify(dialog.frame));
  await page.keyboard.press('Escape');
  await context.close();
});

test('on a large screen the window is zoomed as a whole to fill it, and a dialog opens centred over it', async () => {
  const context = await session.newContext({ viewport: { width: 2560, height: 1440 } });
  const page = await openProgram(context, session.url);
  const main = await windowBox(page, MAIN_CAPTION);
  const zoom = await zoomOf(page, MAIN_CAPTION);
  assert.ok(zoom >= 2, `zoom ${zoom}`);
  assert.ok(main.frame.right > 2560 - 4 || main.frame.bottom > 1440 - 4, JSON.stringify(main.frame));
  // The title bar is zoomed with the rest.
  const titleFont = await page.evaluate((selector) =>
    parseFloat(getComputedStyle(document.querySelector(selector + ' .vx-title')).fontSize),
  frameSelector(MAIN_CAPTION));
  assert.ok(titleFont >= 26, `title font ${titleFont}px`);

  await menuKeys(page, 'S', 'N');
  await waitForDialog(page, SAMPLE_SIZE_CAPTION);
  const dialog = await windowBox(page, SAMPLE_SIZE_CAPTION);
  const centre = (r) => [(r.left + r.right) / 2, (r.top + r.bottom) / 2];
  const [dx, dy] = centre(dialog.frame), [mx, my] = centre(main.frame);
  assert.ok(Math.abs(dx - mx) < 30 && Math.abs(dy - my) < 60,
    `dialog centre ${dx},${dy}, window centre ${mx},${my}`);
  assert.ok(Math.abs(await zoomOf(page, SAMPLE_SIZE_CAPTION) - zoom) < 0.01);
  await page.keyboard.press('Escape');
  await context.close();
});

// The rows of the main window's canvas, from the top, that are dark all the
// way across: the line under the menu bar.
function fullDarkRows(img) {
  const rows = [];
  for (let y = 0; y < img.height / 4; y++) {
    let dark = true;
    for (let x = 0; x < img.width && dark; x += 3) {
      const rgb = pixel(img, x, y);
      dark = (rgb >> 16) + ((rgb >> 8) & 0xff) + (rgb & 0xff) < 3 * 64;
    }
    if (dark) rows.push(y);
  }
  return rows;
}

// Blocks of k x k screen pixels, on the grid of the layer's pixels, that
// are not one colour: text drawn at the screen's density has them, a layer
// pixel blown up has none.
function mixedBlocks(img, k, top, bottom) {
  let mixed = 0;
  for (let y = top; y + k <= bottom; y += k)
    for (let x = 0; x + k <= img.width; x += k) {
      const first = pixel(img, x, y);
      let same = true;
      for (let j = 0; j < k && same; j++)
        for (let i = 0; i < k && same; i++) same = pixel(img, x + i, y + j) === first;
      if (!same) mixed++;
    }
  return mixed;
}

for (const ratio of [1.25, 1.5, 2, 3]) {
  test(`at a device pixel ratio of ${ratio} the program draws at the screen's density: text in its finer pixels, a line of one layer pixel whole screen pixels thick`, async () => {
    const context = await session.newContext({ deviceScaleFactor: ratio });
    const page = await openProgram(context, session.url);
    const img = await grab(page, MAIN_CAPTION);
    const layer = await page.evaluate((selector) => {
      const canvas = document.querySelector(selector + ' canvas');
      return { width: Number(canvas.dataset.layerWidth) };
    }, frameSelector(MAIN_CAPTION));
    const k = img.width / layer.width;
    // Whole screen pixels per layer pixel, at least as many as the screen has.
    assert.ok(Number.isInteger(k) && k >= ratio && k < ratio + 1, `scale ${k}`);

    // The line under the menu bar: one layer pixel, k screen pixels, one
    // band of them.
    const rows = fullDarkRows(img);
    assert.equal(rows.length, k, `dark rows ${rows}`);
    assert.equal(rows[k - 1] - rows[0], k - 1);
    // The menu titles above it are text at the screen's density.
    assert.ok(mixedBlocks(img, k, 0, rows[0]) > 100, 'menu text drawn in the finer pixels');
    await context.close();
  });
}

// A window's canvas on the screen: its bitmap's size, its size and place in
// the screen's pixels, and its size in the layer's pixels.
function canvasOnScreen(page, caption) {
  return page.evaluate((selector) => {
    const c = document.querySelector(selector + ' canvas'), r = c.getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    return { width: c.width, height: c.height, layerWidth: Number(c.dataset.layerWidth),
      layerHeight: Number(c.dataset.layerHeight), screen: { left: r.left * ratio, top: r.top * ratio,
        width: r.width * ratio, height: r.height * ratio } };
  }, frameSelector(caption));
}

// Whole screen pixels per canvas pixel, on the grid of the screen's
// pixels: the canvas's size on the screen a whole multiple of its bitmap's,
// its corner on a screen pixel.
function assertShownWhole(canvas, what) {
  const near = (x, y) => Math.abs(x - y) < 0.05;
  const per = Math.round(canvas.screen.width / canvas.width);
  const shown = JSON.stringify(canvas);
  assert.ok(per >= 1, `${what}: ${shown}`);
  assert.ok(near(canvas.screen.width, per * canvas.width), `${what} width: ${shown}`);
  assert.ok(near(canvas.screen.height, per * canvas.height), `${what} height: ${shown}`);
  assert.ok(near(canvas.screen.left, Math.round(canvas.screen.left)), `${what} left: ${shown}`);
  assert.ok(near(canvas.screen.top, Math.round(canvas.screen.top)), `${what} top: ${shown}`);
}

for (const ratio of [1.25, 1.5, 1.75]) {
  for (const viewport of [{ width: 1000, height: 720 }, { width: 1920, height: 1080 }]) {
    test(`at a device pixel ratio of ${ratio} on ${viewport.width} x ${viewport.height} every canvas pixel is whole screen pixels, the design size kept`, async () => {
      const context = await session.newContext({ viewport, deviceScaleFactor: ratio });
      const page = await openProgram(context, session.url);
      const main = await canvasOnScreen(page, MAIN_CAPTION);
      assertShownWhole(main, 'main window');
      assert.ok(main.layerWidth >= 800 && main.layerHeight >= 600, JSON.stringify(main));
      // A CSS pixel per layer pixel at least: the layer is never shown smaller.
      assert.ok(main.screen.width >= ratio * main.layerWidth - 0.05, JSON.stringify(main));

      await menuKeys(page, 'S', 'N');
      await waitForDialog(page, SAMPLE_SIZE_CAPTION);
      assertShownWhole(await canvasOnScreen(page, SAMPLE_SIZE_CAPTION), 'dialog');
      await page.keyboard.press('Escape');
      await context.close();
    });
  }
}

test('on a large screen of high density the window holds no more pixels than a 4K screen has', async () => {
  const context = await session.newContext({ viewport: { width: 2560, height: 1440 }, deviceScaleFactor: 3 });
  const page = await openProgram(context, session.url);
  const canvas = await page.evaluate((selector) => {
    const c = document.querySelector(selector + ' canvas');
    return { width: c.width, height: c.height, layerWidth: Number(c.dataset.layerWidth) };
  }, frameSelector(MAIN_CAPTION));
  assert.ok(canvas.width * canvas.height <= 3840 * 2160, `${canvas.width} x ${canvas.height}`);
  assert.ok(canvas.width / canvas.layerWidth >= 2, `scale ${canvas.width / canvas.layerWidth}`);
  await context.close();
});

test('when the device pixel ratio changes, every window is drawn anew at the new density, an open dialog too, and goes on working', async () => {
  const context = await session.newContext();
  const page = await openProgram(context, session.url);
  await menuKeys(page, 'S', 'N');
  await waitForDialog(page, SAMPLE_SIZE_CAPTION);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setDeviceMetricsOverride',
    { width: 1000, height: 720, deviceScaleFactor: 2, mobile: false });

  const dense = async (caption) => {
    const img = await grab(page, caption);
    const layerWidth = await page.evaluate((selector) =>
      Number(document.querySelector(selector + ' canvas').dataset.layerWidth), frameSelector(caption));
    return img.width === 2 * layerWidth && mixedBlocks(img, 2, 0, img.height) > 100;
  };
  for (const caption of [SAMPLE_SIZE_CAPTION, MAIN_CAPTION]) {
    const end = Date.now() + 20000;
    while (!(await dense(caption))) {
      assert.ok(Date.now() < end, `${caption} drawn at the new density`);
      await page.waitForTimeout(50);
    }
  }
  await page.keyboard.press('Tab');
  await page.keyboard.type('9');
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, SAMPLE_SIZE_CAPTION);
  const report = await lastReport(page);
  assert.equal(reportValue(report, 'Observations per Average'), 9);
  await context.close();
});

// The page told it is hidden or shown, as the browser does when another
// tab comes to the front.
function setHidden(page, hidden) {
  return page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Seconds of script the page ran over about `ms` milliseconds.
async function scriptSeconds(page, cdp, ms) {
  const metric = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'ScriptDuration').value;
  const before = await metric();
  await page.waitForTimeout(ms);
  return (await metric()) - before;
}

function reportValue(report, label) {
  const line = report.split('\r\n').find((l) => l.startsWith(label));
  return Number(line.slice(line.indexOf('=') + 1));
}

async function lastReport(page) {
  await menuKeys(page, 'F', 'W');
  await waitForDialog(page, 'Results Saved...');
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, 'Results Saved...');
  const reports = splitReports(await download(page, 'vorlex.sav'));
  return reports[reports.length - 1];
}

test('a hidden page holds the program and costs no processor time; shown again, the run goes on where it was', async (t) => {
  const context = await session.newContext();
  const page = await openProgram(context, session.url);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const first = await lastReport(page);

  await setHidden(page, true);
  // Once held, the program runs no script: a second of it, measured by the
  // browser, is next to none (the page's own lease keeps ticking).
  await page.waitForTimeout(100);
  const hidden = await scriptSeconds(page, cdp, 1000);
  assert.ok(hidden < 0.05, `script while hidden: ${hidden.toFixed(3)} s`);

  await setHidden(page, false);
  const visible = await scriptSeconds(page, cdp, 1000);
  assert.ok(visible > 4 * hidden, `script while shown: ${visible.toFixed(3)} s`);
  t.diagnostic(`script time over a second: ${hidden.toFixed(3)} s hidden, ${visible.toFixed(3)} s shown`);
  const second = await lastReport(page);
  // The same run, further on, in whole batches of RefreshDelay averages.
  assert.equal(reportValue(second, 'Random Number Seed'), reportValue(first, 'Random Number Seed'));
  const averages = reportValue(second, 'Total Number of Averages');
  assert.ok(averages > reportValue(first, 'Total Number of Averages'));
  assert.equal(averages % reportValue(second, 'Screen Refresh Delay Cycles'), 0);
  assert.equal(reportValue(second, 'Total Number of Observations'),
    averages * reportValue(second, 'Observations per Average'));
  await context.close();
});
