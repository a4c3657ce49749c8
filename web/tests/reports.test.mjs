// The reports of the WebAssembly build against the desktop build's, started
// on the same parameter file with a fixed seed: the runner under Node.js
// over many settings, and the page itself through its menus and its files.
// Shapes 1 to 3 use only correctly rounded operations and must agree to the
// byte but for the date and the elapsed time; the normal shape calls the C
// library's log, sine and cosine, which may round differently in the last
// bit, so for it the agreement is measured and shown.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  chooseItem, download, enterValue, menuKeys, openMenu, openProgram,
  splitReports, startBrowser, timeless, waitForDialog, waitForDialogClosed,
} from './harness.mjs';
import { desktopOutput, paramFile, runDesktop, runWasm, wasmOutput } from './desktop.mjs';

// Lines that differ between two results files, report by report.
function differingLines(a, b) {
  const left = timeless(a.toString('latin1')).split('\r\n');
  const right = timeless(b.toString('latin1')).split('\r\n');
  let differ = Math.abs(left.length - right.length);
  for (let i = 0; i < Math.min(left.length, right.length); i++) if (left[i] !== right[i]) differ++;
  return { differ, lines: left.length };
}

test('the runner built for Node.js writes the desktop runner\'s reports for shapes 1 to 3', () => {
  const settings = [];
  for (const shape of [1, 2, 3])
    for (const [cells, n, delay, seed] of [[40, 2, 1000, 1], [20, 17, 10, 32767], [10, 100, 250, 4711]])
      settings.push({ shape, cells, n, delay, seed });
  for (const { shape, cells, n, delay, seed } of settings) {
    const par = paramFile({ shape, n, delay, max: 20000, seed });
    const args = ['--runs', '2', '--cells', String(cells)];
    const web = runWasm(par, args);
    const desktop = runDesktop(par, args);
    assert.equal(splitReports(web).length, 2);
    assert.equal(timeless(web.toString('latin1')), timeless(desktop.toString('latin1')),
      `shape ${shape}, ${cells} cells, N ${n}, refresh ${delay}, seed ${seed}`);
  }
});

test('the runner built for Node.js gives the desktop runner\'s numbers as JSON, every real to the bit', () => {
  const par = paramFile({ shape: 2, n: 7, delay: 100, max: 5000, seed: 99 });
  const args = ['--runs', '2', '--json'];
  // Less the clock's readings, which differ between two runs.
  const clock = ['DateTime', 'ClockReading', 'ElapsedSeconds', 'ElapsedHours'];
  const parse = (text) => text.trim().split('\n').map((line) =>
    Object.fromEntries(Object.entries(JSON.parse(line)).filter(([key]) => !clock.includes(key))));
  const web = parse(wasmOutput(par, args));
  assert.equal(web.length, 2);
  assert.deepEqual(web, parse(desktopOutput(par, args)));
});

test('the runner built for Node.js and the desktop runner on the normal shape', (t) => {
  let sameReports = 0, reports = 0, differ = 0, lines = 0;
  for (let seed = 1; seed <= 20; seed++) {
    const par = paramFile({ shape: 4, n: 10, delay: 1000, max: 100000, seed: seed * 1601 });
    const web = runWasm(par);
    const desktop = runDesktop(par);
    // Counts do not depend on rounding: the runs have the same length.
    const count = (bytes) => splitReports(bytes)[0].split('\r\n').slice(3, 9).join('\n');
    assert.equal(count(web), count(desktop));
    const d = differingLines(web, desktop);
    reports++;
    if (d.differ === 0) sameReports++;
    differ += d.differ;
    lines += d.lines;
  }
  t.diagnostic(`normal shape: ${sameReports} of ${reports} reports (1,000,000 normal deviates each) ` +
    `agree to the byte but for the date and time; ${differ} of ${lines} lines differ`);
});

// The page, its parameters set through its dialogs and saved; after a
// reload it starts on that file and ends its first run with a report.
let session;
before(async () => {
  session = await startBrowser();
});
after(async () => {
  await session.close();
});

// The keys that choose a shape in the Sample menu ("&Normal" shares its
// letter with "&Number...", so it is reached from the other end).
const SHAPE_KEYS = { 1: ['U'], 2: ['S'], 3: ['B'], 4: ['ArrowUp', 'Enter'] };

async function chooseShapeAndSave(page, shape) {
  await page.keyboard.press('Alt+S');
  for (const key of SHAPE_KEYS[shape]) await page.keyboard.press(key);
  await menuKeys(page, 'F', 'S');
  await waitForDialog(page, 'Parameters Saved...');
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, 'Parameters Saved...');
}

test('the page\'s end-of-run reports are the desktop runner\'s for shapes 1 to 3', async (t) => {
  const context = await session.newContext();
  const page = await openProgram(context, session.url);
  await menuKeys(page, 'O', 'I');
  await enterValue(page, 'Set Initial Seed...', '777');
  await chooseItem(page, await openMenu(page, 2), 0);
  await enterValue(page, 'Number of Values to be Averaged', '5');
  await page.keyboard.press('Alt+S');
  await page.keyboard.press('U');
  // A run of twenty million averages, restarted just before: none ends
  // before the parameters are saved, even in the page's vector build.
  await menuKeys(page, 'O', 'M');
  await enterValue(page, 'Set Total Replications', '20000000');
  await chooseShapeAndSave(page, 1);

  for (const shape of [1, 2, 3, 4]) {
    const par = await download(page, 'vorlex.par');
    const desktop = runDesktop(par);
    const before = splitReports((await download(page, 'vorlex.sav')) || Buffer.alloc(0)).length;

    await page.reload();
    await waitForDialog(page, 'Results Saved...');
    const reports = splitReports(await download(page, 'vorlex.sav'));
    // The page that goes may end a run of its own first (twenty million
    // averages take a second or so): the reloaded page's first run is the
    // one with the runner's seed.
    const seedOf = (report) => report.split('\r\n').find((line) => line.startsWith('Random Number Seed'));
    const report = reports.slice(before).find((r) => seedOf(r) === seedOf(desktop.toString('latin1')));
    assert.ok(report, `shape ${shape}: no report of the run the page started on`);
    const web = Buffer.from(report, 'latin1');
    if (shape < 4) {
      assert.equal(timeless(report), timeless(desktop.toString('latin1')), `shape ${shape}`);
    } else {
      const d = differingLines(web, desktop);
      t.diagnostic(`normal shape in the page: ${d.differ} of ${d.lines} report lines differ`);
    }
    if (shape < 4) {
      // The file links give the keyboard back to the notice.
      await page.keyboard.press('Enter');
      await chooseShapeAndSave(page, shape + 1);
    }
  }
  await context.close();
});
