// The page as a user meets it: the chart on the canvas, the menus by mouse,
// keyboard and finger, an entry dialog typed into, parameters that survive a
// reload, a report to download, and one tab at a time.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  MAIN_CAPTION, chooseItem, copyEditText, countColors, download, enterValue, frameSelector,
  grab, isChecked, menuBar, menuKeys, openMenu, openProgram, pixel, repoRoot, splitReports,
  startBrowser, waitForChart, waitForDialog, waitForDialogClosed, waitForMessage, waitForPixels,
} from './harness.mjs';
import { paramFile, runDesktop } from './desktop.mjs';

// The program's menu, as its user sees it.
const SAMPLE = 2;
const SHAPE_ITEMS = { Uniform: 2, Skewed: 3, Bimodal: 4, Normal: 5 };
const SAMPLE_SIZE_CAPTION = 'Number of Values to be Averaged';

let session;
before(async () => {
  session = await startBrowser();
});
after(async () => {
  await session.close();
});

function checkedShape(menu) {
  return Object.keys(SHAPE_ITEMS).filter((name) => isChecked(menu.img, menu.box, SHAPE_ITEMS[name]));
}

test('the chart is drawn on the canvas in the bar colours, and an open menu title in the highlight colour', async () => {
  const context = await session.newContext();
  const page = await openProgram(context, session.url);
  const img = await grab(page, MAIN_CAPTION);
  const bar = menuBar(img);
  const colors = countColors(img, bar.height, img.height);
  assert.deepEqual([...colors.keys()].sort(), ['blue', 'cyan', 'green', 'magenta', 'red', 'yellow']);

  // Navy, not maroon: red and blue reach the canvas in their places.
  const menu = await openMenu(page, SAMPLE);
  const t = menu.bar.titles[SAMPLE];
  assert.equal(pixel(menu.img, t.left - 2, 2), 0x000080);
  await page.keyboard.press('Escape');
  await context.close();
});

test('the shape is chosen from the menu by mouse and by keyboard, and its check mark follows', async () => {
  const context = await session.newContext();
  const page = await openProgram(context, session.url);

  let menu = await openMenu(page, SAMPLE);
  assert.deepEqual(checkedShape(menu), ['Uniform']);
  await chooseItem(page, menu, SHAPE_ITEMS.Skewed);
  menu = await openMenu(page, SAMPLE);
  assert.deepEqual(checkedShape(menu), ['Skewed']);
  await page.keyboard.press('Escape');

  await menuKeys(page, 'S', 'B');
  menu = await openMenu(page, SAMPLE);
  assert.deepEqual(checkedShape(menu), ['Bimodal']);
  await page.keyboard.press('Escape');
  await context.close();
});

test('N typed into its dialog is saved, read back after a reload, and written to vorlex.par', async () => {
  const context = await session.newContext();
  // The browser's storage learns of changed files by their time stamps, in
  // milliseconds. A clock that moves once a minute puts all the test's writes
  // in one of them, as a fast machine may: the first save must still last.
  await context.addInitScript(() => {
    const now = Date.now;
    Date.now = () => Math.floor(now() / 60000) * 60000;
  });
  const page = await openProgram(context, session.url);

  const menu = await openMenu(page, SAMPLE);
  await chooseItem(page, menu, 0);
  await enterValue(page, SAMPLE_SIZE_CAPTION, '37');
  await menuKeys(page, 'F', 'S');
  await waitForDialog(page, 'Parameters Saved...');
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, 'Parameters Saved...');

  await page.reload();
  await waitForChart(page);
  await chooseItem(page, await openMenu(page, SAMPLE), 0);
  await waitForDialog(page, SAMPLE_SIZE_CAPTION);
  assert.equal(await copyEditText(page), '37');
  await page.keyboard.press('Escape');
  await waitForDialogClosed(page, SAMPLE_SIZE_CAPTION);

  const par = (await download(page, 'vorlex.par')).toString('latin1');
  assert.match(par.split('\r\n')[1], /^ {4}37 {2};number of observations averaged/);
  await context.close();
});

test('a tap acts as a click, and a tap on an edit field brings up the keyboard it types with', async () => {
  const context = await session.newContext({ hasTouch: true });
  const page = await openProgram(context, session.url);
  await chooseItem(page, await openMenu(page, SAMPLE, { tap: true }), 0, { tap: true });
  await waitForDialog(page, SAMPLE_SIZE_CAPTION);

  // The edit field: the one white box in the grey dialog, once it is drawn.
  let field = null;
  const dialog = await waitForPixels(page, SAMPLE_SIZE_CAPTION, (img) => {
    const white = (x0, y0) => {
      for (let y = y0; y < y0 + 8; y++)
        for (let x = x0; x < x0 + 12; x++) if (pixel(img, x, y) !== 0xffffff) return false;
      return true;
    };
    field = null;
    if (pixel(img, img.width >> 1, 2) !== 0xc0c0c0) return false;
    for (let y = 0; y + 8 < img.height && !field; y++)
      for (let x = 0; x + 12 < img.width && !field; x++) if (white(x, y)) field = { x: x + 6, y: y + 4 };
    return field !== null;
  }, 'the dialog with its edit field');
  const keyboardUp = () => page.evaluate(() => document.activeElement.classList.contains('vx-keyboard'));

  await page.touchscreen.tap(dialog.left + 4, dialog.top + 4);
  assert.equal(await keyboardUp(), false);
  await page.touchscreen.tap(dialog.left + field.x, dialog.top + field.y);
  assert.equal(await keyboardUp(), true);
  await page.keyboard.press('Control+A');
  await page.keyboard.insertText('12');
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, SAMPLE_SIZE_CAPTION);

  await chooseItem(page, await openMenu(page, SAMPLE, { tap: true }), 0, { tap: true });
  await waitForDialog(page, SAMPLE_SIZE_CAPTION);
  assert.equal(await copyEditText(page), '12');
  await page.keyboard.press('Escape');
  await context.close();
});

test('a detailed report downloads from the page in the desktop program\'s layout', async () => {
  const context = await session.newContext();
  const page = await openProgram(context, session.url);
  await menuKeys(page, 'F', 'W');
  await waitForDialog(page, 'Results Saved...');
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, 'Results Saved...');

  const reports = splitReports(await download(page, 'vorlex.sav'));
  assert.equal(reports.length, 1);
  // The desktop runner's report of a run with the page's starting shape, N
  // and cells: the same lines, told apart only by their values.
  const desktop = splitReports(runDesktop(paramFile({ shape: 1, n: 2, delay: 1000, max: 1000, seed: 1 })));
  assert.deepEqual(layout(reports[0]), layout(desktop[0]));
  for (const line of reports[0].split('\r\n').slice(-80))
    assert.match(line, /^(-[0-9]|[ 0-9][0-9]|  )\xdf*$|^$|Histogram\.\.\.$/);
  await context.close();
});

// A report's lines without their values: each number, with the blanks that
// pad it, becomes '#', and bars are dropped (their lengths are the run's).
function layout(report) {
  return report.split('\r\n').map((line) => line.replace(/ *-?\d+(\.\d+)?/g, ' #').replace(/\xdf+/g, ''));
}

test('a repaint under an entry dialog that ends a run opens the report notice on top, and both still work', async () => {
  const context = await session.newContext();
  const page = await openProgram(context, session.url);
  // Batches of a million observations: long enough that the run below does
  // not end before its dialog is open, even in the page's vector build.
  await menuKeys(page, 'S', 'N');
  await enterValue(page, SAMPLE_SIZE_CAPTION, '100');
  await menuKeys(page, 'O', 'S');
  await enterValue(page, 'Samples Between Refreshes', '10000');
  // Batches of a million observations: a run of a hundred of them takes
  // the program a second or more, far longer than the keys that open the
  // dialog below after the run starts.
  await menuKeys(page, 'S', 'N');
  await enterValue(page, SAMPLE_SIZE_CAPTION, '100');
  await menuKeys(page, 'O', 'M');
  await enterValue(page, 'Set Total Replications', '1000000');
  // A new run (the shape chosen again), a hundred batches long.
  await menuKeys(page, 'S', 'U');

  // With the dialog open only repaints of the main window run batches; a
  // change of the page's size repaints it.
  const notice = frameSelector('Results Saved...');
  await menuKeys(page, 'S', 'N');
  await waitForDialog(page, SAMPLE_SIZE_CAPTION);
  // A hundred repaints end the run; a slow machine draws fewer frames and
  // merges more of the changes, so the limit is one of time.
  const end = Date.now() + 60000;
  for (let i = 0; !(await page.locator(notice).count()); i++) {
    assert.ok(Date.now() < end, 'a run ends under the dialog');
    await page.setViewportSize({ width: 1000 - (i % 2) * 8, height: 720 });
    await page.waitForTimeout(10);
  }
  await waitForDialog(page, 'Results Saved...');
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, 'Results Saved...');
  await page.keyboard.press('Tab');
  await page.keyboard.type('64');
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, SAMPLE_SIZE_CAPTION);

  await menuKeys(page, 'S', 'N');
  await waitForDialog(page, SAMPLE_SIZE_CAPTION);
  assert.equal(await copyEditText(page), '64');
  await page.keyboard.press('Escape');
  await context.close();
});

test('a second tab says the program runs elsewhere, offers the stored files, and takes over when the first one exits', async () => {
  const context = await session.newContext();
  const first = await openProgram(context, session.url);
  await menuKeys(first, 'F', 'W');
  await waitForDialog(first, 'Results Saved...');
  await first.keyboard.press('Enter');
  await waitForDialogClosed(first, 'Results Saved...');

  const second = await context.newPage();
  await second.goto(session.url);
  await waitForMessage(second, /already open in another tab/);
  assert.equal(await second.locator('.vx-window').count(), 0);
  assert.equal(splitReports(await download(second, 'vorlex.sav')).length, 1);
  assert.equal(await download(second, 'vorlex.par'), null);

  await first.bringToFront();
  await menuKeys(first, 'F', 'X');
  await first.waitForFunction(() => /simulator has ended/.test(document.body.innerText));
  assert.equal(await first.locator('.vx-window').count(), 0);
  await waitForChart(second);
  await context.close();
});

test('a fresh profile has no files to download until the program writes them, and the word about it goes once one is saved', async () => {
  const context = await session.newContext();
  const page = await openProgram(context, session.url);
  assert.equal(await download(page, 'vorlex.sav'), null);
  assert.equal(await download(page, 'vorlex.par'), null);
  assert.equal(await waitForMessage(page, /./), 'vorlex.par has not been written yet.');

  await menuKeys(page, 'F', 'S');
  await waitForDialog(page, 'Parameters Saved...');
  assert.equal(await page.isVisible('#message'), false);
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, 'Parameters Saved...');
  assert.match((await download(page, 'vorlex.par')).toString('latin1'), /\(shape=4\)$/);
  await context.close();
});

test('after a file is downloaded the keyboard is the program\'s again: Enter closes the open notice and Tab stays in the program', async () => {
  const context = await session.newContext();
  const page = await openProgram(context, session.url);
  let downloads = 0;
  page.on('download', () => downloads++);
  await menuKeys(page, 'F', 'W');
  await waitForDialog(page, 'Results Saved...');
  assert.equal(splitReports(await download(page, 'vorlex.sav')).length, 1);

  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, 'Results Saved...');
  // The program answers keys in order: a dialog opened by the keys after
  // Tab shows that both reached it.
  await page.keyboard.press('Tab');
  const focused = () => page.evaluate(() => document.activeElement.tagName + '.' + document.activeElement.className);
  assert.equal(await focused(), 'BODY.');
  await menuKeys(page, 'O', 'I');
  await waitForDialog(page, 'Set Initial Seed...');
  await page.keyboard.press('Escape');
  await waitForDialogClosed(page, 'Set Initial Seed...');
  assert.equal(downloads, 1);

  // Tab from a link goes on through the page, never to the field that
  // brings up a touch screen's keyboard.
  await page.focus('#download-par');
  await page.keyboard.press('Tab');
  assert.notEqual(await focused(), 'INPUT.vx-keyboard');
  await context.close();
});

test('the page shows the program\'s icon, says where the files live, and asks the browser to keep them', async () => {
  const context = await session.newContext();
  const failed = [];
  const page = await context.newPage();
  page.on('response', (r) => { if (r.status() >= 400) failed.push(r.url()); });
  page.on('requestfailed', (r) => failed.push(r.url()));
  await page.addInitScript(() => {
    window.persistAsked = 0;
    navigator.storage.persist = () => { window.persistAsked++; return Promise.resolve(false); };
  });
  await page.goto(session.url);
  await waitForChart(page);
  const icon = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="icon"]');
    const response = await fetch(link.href);
    return { status: response.status, bytes: [...new Uint8Array(await response.arrayBuffer())] };
  });
  assert.equal(icon.status, 200);
  assert.deepEqual(Buffer.from(icon.bytes), readFileSync(join(repoRoot, 'ui', 'vorlex.ico')));
  assert.deepEqual(failed, []);
  assert.equal(await page.evaluate(() => window.persistAsked), 1);
  assert.match(await page.innerText('#storage-note'),
    /kept in this browser only: download them with these links.*may delete them/s);
  await context.close();
});

test('npm test runs the browser tests that exist', () => {
  const pkg = JSON.parse(readFileSync(join(repoRoot, 'web', 'package.json'), 'utf8'));
  const named = pkg.scripts.test.split(/\s+/).filter((word) => word.endsWith('.mjs'));
  const present = readdirSync(join(repoRoot, 'web', 'tests')).filter((f) => f.endsWith('.test.mjs'));
  assert.deepEqual(named.map((f) => f.replace('tests/', '')).sort(), present.sort());
});
