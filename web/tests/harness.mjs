// What the browser tests share: the built page served on 127.0.0.1, the
// Chromium found on PATH driven by playwright-core, and ways to look at the
// program's windows as a user does (its pixels, its window frames) and to
// work its menus with the mouse, a finger or the keyboard.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './static-server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../..');
export const buildDir = resolve(process.env.VORLEX_WEB_BUILD || join(repoRoot, 'build-web'));
export const siteDir = join(buildDir, 'site');

export const MAIN_CAPTION = 'Central-Limit-Theorem Simulator';

// A name the browser maps to the tests' server: the page served from it
// over plain HTTP is not a secure context, as on a school's own server.
export const NAMED_HOST = 'school.example';

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error('no chromium on PATH');
}

const BROWSER_ARGS = [
  '--headless',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // Containers often give /dev/shm too little room for the browser.
  '--disable-dev-shm-usage',
  `--host-resolver-rules=MAP ${NAMED_HOST} 127.0.0.1`,
];

// The page's server and a headless browser, for one test file.
export async function startBrowser() {
  const site = await serve(siteDir);
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: BROWSER_ARGS });
  const namedUrl = site.url.replace('127.0.0.1', NAMED_HOST);
  return {
    url: site.url,
    namedUrl,
    browser,
    // A fresh profile: its own storage, downloads and clipboard allowed.
    async newContext(options = {}) {
      const context = await browser.newContext({
        viewport: { width: 1000, height: 720 },
        acceptDownloads: true,
        ...options,
      });
      await context.grantPermissions(['clipboard-read', 'clipboard-write'], {
        origin: site.url.replace(/\/$/, ''),
      });
      return context;
    },
    async close() {
      await browser.close();
      await site.close();
    },
  };
}

// A browser of its own whose profile blocks every site's data, as a user
// can set it: { context, close }.
export async function launchBlockingSiteData() {
  const profile = mkdtempSync(join(tmpdir(), 'vorlex-profile-'));
  mkdirSync(join(profile, 'Default'));
  writeFileSync(join(profile, 'Default', 'Preferences'),
    JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), args: BROWSER_ARGS, acceptDownloads: true,
    viewport: { width: 1000, height: 720 },
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function frameSelector(caption) {
  return `.vx-window[data-caption="${caption}"]`;
}

// Opens the page and waits until the program has drawn its chart.
export async function openProgram(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(url);
  await waitForChart(page);
  return page;
}

export async function waitForChart(page) {
  await page.waitForSelector(frameSelector(MAIN_CAPTION), { state: 'visible' });
  await waitForPixels(page, MAIN_CAPTION, (img) => countColors(img, 0, img.height).size >= 6,
    'the chart to be drawn');
}

// The pixels a window's canvas shows: { width, height, data (RGBA), left, top }
// with left, top the canvas's place on the page.
export async function grab(page, caption) {
  const result = await page.evaluate((selector) => {
    const canvas = document.querySelector(selector + ' canvas');
    if (!canvas) return null;
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    const box = canvas.getBoundingClientRect();
    return { width: canvas.width, height: canvas.height, pixels: btoa(text), left: box.left,
      top: box.top };
  }, frameSelector(caption));
  if (!result) throw new Error(`no window "${caption}"`);
  return { ...result, data: Buffer.from(result.pixels, 'base64') };
}

export function pixel(img, x, y) {
  const i = 4 * (y * img.width + x);
  return (img.data[i] << 16) | (img.data[i + 1] << 8) | img.data[i + 2];
}

function isDark(rgb) {
  const r = rgb >> 16, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  return r + g + b < 3 * 128;
}

// The bar colours (saturated, not black or white) in rows top..bottom, with
// their pixel counts.
export const BAR_COLORS = {
  red: 0xff0000, green: 0x00ff00, blue: 0x0000ff, yellow: 0xffff00, cyan: 0x00ffff,
  magenta: 0xff00ff,
};
export function countColors(img, top, bottom) {
  const wanted = new Map(Object.entries(BAR_COLORS).map(([name, rgb]) => [rgb, name]));
  const counts = new Map();
  for (let y = top; y < bottom; y++)
    for (let x = 0; x < img.width; x++) {
      const name = wanted.get(pixel(img, x, y));
      if (name) counts.set(name, (counts.get(name) || 0) + 1);
    }
  for (const [name, n] of counts) if (n < 20) counts.delete(name);
  return counts;
}

export async function waitForPixels(page, caption, test, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const img = await grab(page, caption);
    if (test(img)) return img;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await page.waitForTimeout(50);
  }
}

// The menu bar: its height (down to its black bottom line) and its titles as
// runs of dark columns, words of one title being closer than titles are.
export function menuBar(img) {
  let height = 0;
  for (let y = 0; y < img.height && !height; y++) {
    let dark = 0;
    for (let x = 0; x < img.width; x++) if (isDark(pixel(img, x, y))) dark++;
    if (dark === img.width) height = y + 1;
  }
  const titles = [];
  let last = -100;
  for (let x = 0; x < img.width; x++) {
    let dark = false;
    for (let y = 0; y < height - 1 && !dark; y++) dark = isDark(pixel(img, x, y));
    if (!dark) continue;
    if (x - last > 10) titles.push({ left: x, right: x + 1 });
    else titles[titles.length - 1].right = x + 1;
    last = x;
  }
  return { height, titles };
}

// The open pop-up below the bar: its black frame, found from the title's
// left edge, and its items as bands of rows holding text.
export function popup(img, bar, title) {
  const y0 = bar.height;
  let left = bar.titles[title].left;
  while (left > 0 && pixel(img, left, y0 + 1) !== 0) left--;
  let right = left + 1;
  while (right < img.width && pixel(img, right, y0) === 0) right++;
  let bottom = y0 + 1;
  while (bottom < img.height && pixel(img, left, bottom) === 0) bottom++;
  // A mnemonic's underline may sit a row below its text: bands closer
  // than items are to each other belong to one item.
  const items = [];
  for (let y = y0 + 2; y < bottom - 2; y++) {
    let dark = false;
    for (let x = left + 2; x < right - 2 && !dark; x++) dark = isDark(pixel(img, x, y));
    if (!dark) continue;
    const last = items[items.length - 1];
    if (last && y - last.bottom < 3) last.bottom = y + 1;
    else items.push({ top: y, bottom: y + 1 });
  }
  return { left, right, top: y0, bottom, items };
}

// Whether the pop-up's item shows a check mark in the column left of its text.
export function isChecked(img, box, item) {
  const { top, bottom } = box.items[item];
  for (let y = top; y < bottom; y++)
    for (let x = box.left + 3; x < box.left + 18; x++) if (isDark(pixel(img, x, y))) return true;
  return false;
}

// Whether a menu title is highlighted: a menu is open.
function menuOpen(img) {
  const { height } = menuBar(img);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < img.width; x++) if (pixel(img, x, y) === 0x000080) return true;
  return false;
}

// Page coordinates of a point of a window's canvas.
export function onPage(img, x, y) {
  return { x: img.left + x + 0.5, y: img.top + y + 0.5 };
}

// Opens the pop-up of bar title `title` (its index) by a click, or a tap
// with `tap`, and returns the pop-up with the pixels showing it.
export async function openMenu(page, title, { tap = false } = {}) {
  const img = await waitForPixels(page, MAIN_CAPTION, (shown) => !menuOpen(shown),
    'the menu to close');
  const bar = menuBar(img);
  const t = bar.titles[title];
  const point = onPage(img, (t.left + t.right) >> 1, bar.height >> 1);
  if (tap) await page.touchscreen.tap(point.x, point.y);
  else await page.mouse.click(point.x, point.y);
  return waitForPopup(page, bar, title);
}

export async function waitForPopup(page, bar, title) {
  const img = await waitForPixels(page, MAIN_CAPTION, (shown) => {
    const box = popup(shown, bar, title);
    return box.right - box.left > 20 && box.items.length > 0;
  }, 'the menu to open');
  return { img, bar, box: popup(img, bar, title) };
}

export async function chooseItem(page, menu, item, { tap = false } = {}) {
  const { img, box } = menu;
  const r = box.items[item];
  const point = onPage(img, box.left + 30, (r.top + r.bottom) >> 1);
  if (tap) await page.touchscreen.tap(point.x, point.y);
  else await page.mouse.click(point.x, point.y);
}

// The page's message line, once it matches `pattern`.
export async function waitForMessage(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(
    document.getElementById('message').textContent), pattern.source);
  return page.evaluate(() => document.getElementById('message').textContent);
}

// The captions of the program's windows now shown.
export function windowCaptions(page) {
  return page.evaluate(() => [...document.querySelectorAll('.vx-window')].map((w) => w.dataset.caption));
}

export async function waitForDialog(page, caption) {
  await page.waitForSelector(frameSelector(caption), { state: 'visible' });
}

export async function waitForDialogClosed(page, caption) {
  await page.waitForSelector(frameSelector(caption), { state: 'detached' });
}

// Types `text` over the whole contents of an entry dialog's edit field
// (Tab reaches it from OK and selects what it holds) and accepts it.
export async function enterValue(page, caption, text) {
  await waitForDialog(page, caption);
  await page.keyboard.press('Tab');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, caption);
}

// What an entry dialog's edit field holds, copied out as a user would.
export async function copyEditText(page) {
  await page.keyboard.press('Tab');
  await page.keyboard.press('Control+C');
  return page.evaluate(() => navigator.clipboard.readText());
}

// A menu command by the keyboard: Alt and the title's letter, then the item's.
export async function menuKeys(page, titleLetter, itemLetter) {
  await page.keyboard.press(`Alt+${titleLetter}`);
  await page.keyboard.press(itemLetter);
}

// The bytes of a file the page offers for download; null when the page
// says the program has not written it yet.
export async function download(page, name) {
  const notYet = page.waitForFunction(
    (file) => document.getElementById('message').textContent.startsWith(file + ' has not'), name);
  const [file] = await Promise.all([
    Promise.race([page.waitForEvent('download'), notYet.then(() => null)]),
    page.click(`#download-${name.split('.').pop()}`),
  ]);
  if (!file) return null;
  const stream = await file.createReadStream();
  const chunks = [];
  for await (const chunk of stream) chunks.push(chunk);
  return Buffer.concat(chunks);
}

// The reports of a results file, each from its leading blank line on.
export function splitReports(bytes) {
  const text = bytes.toString('latin1');
  const starts = [];
  const marker = '\r\nDate/Time Stamp : ';
  for (let i = text.indexOf(marker); i >= 0; i = text.indexOf(marker, i + 1)) starts.push(i);
  return starts.map((start, k) => text.slice(start, starts[k + 1]));
}

// A report without the two lines that depend on when it was written.
export function timeless(report) {
  return report
    .split('\r\n')
    .filter((line) => !line.startsWith('Date/Time Stamp') && !line.startsWith('Elapsed Simulation'))
    .join('\r\n');
}
