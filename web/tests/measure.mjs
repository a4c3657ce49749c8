// Measures the page in headless Chromium and records the README's picture:
//   node web/tests/measure.mjs [--seconds S] [--wasm scalar|simd] [--screenshot docs/screenshot-web.png]
// First load: the bytes the browser received for the page and everything it
// loads (a fresh profile, nothing cached), and the time from the start of
// the navigation until the chart is on the canvas. Processor time: the
// browser's own count of the page's main-thread work over S seconds, shown
// and hidden.
// Idle steps and observations per second come from the program's own
// report: a run is restarted, left alone for S seconds and reported with
// Write Detailed Output. Each idle step runs one batch of RefreshDelay
// averages of N observations; S must stay below the time a run takes to
// reach its Maximum Replications (about 19 s at the defaults on a machine
// where the page makes 10^8 averages a second), since the report's notice
// stops the loop. Animation frames per second show that the
// page keeps drawing while the simulation runs. --wasm measures the page's
// plain or its vector build instead of the one it picks for the browser.
import { parseArgs } from 'node:util';
import {
  chooseItem, download, enterValue, menuKeys, openMenu, openProgram, splitReports, startBrowser,
  waitForChart, waitForDialog, waitForDialogClosed,
} from './harness.mjs';

const { values } = parseArgs({
  options: {
    seconds: { type: 'string', default: '10' },
    wasm: { type: 'string' },
    screenshot: { type: 'string' },
  },
});
const seconds = Number(values.seconds);

function reportValue(report, label) {
  const line = report.split('\r\n').find((l) => l.startsWith(label));
  return Number(line.slice(line.indexOf('=') + 1));
}

// Restarts the run, lets it go for `seconds`, and reads the report.
async function measure(page, what) {
  const countFrames = () => page.evaluate(() => {
    window.framesSeen = 0;
    const tick = () => { window.framesSeen++; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  await countFrames();
  await page.keyboard.press('Alt+S');
  await page.keyboard.press('U');
  const start = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const frames = await page.evaluate(() => window.framesSeen);
  await menuKeys(page, 'F', 'W');
  await waitForDialog(page, 'Results Saved...');
  const elapsed = (Date.now() - start) / 1000;
  const reports = splitReports(await download(page, 'vorlex.sav'));
  const report = reports[reports.length - 1];
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, 'Results Saved...');

  const averages = reportValue(report, 'Total Number of Averages');
  const observations = reportValue(report, 'Total Number of Observations');
  const delay = reportValue(report, 'Screen Refresh Delay Cycles');
  const rate = (n) => Math.round(n / elapsed).toLocaleString('en');
  console.log(`${what}: ${rate(averages / delay)} idle steps/s, ${rate(observations)} observations/s, ` +
    `${rate(averages)} averages/s, ${Math.round(frames / elapsed)} animation frames/s ` +
    `(${elapsed.toFixed(1)} s)`);
}

// Bytes received and time to the first chart of a page opened afresh.
async function firstLoad(context) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  let bytes = 0, files = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; files++; });
  await page.goto(session.url + (values.wasm ? `?wasm=${values.wasm}` : ''));
  await waitForChart(page);
  const ms = await page.evaluate(() => performance.now());
  console.log(`first load: ${bytes.toLocaleString('en')} bytes in ${files} files, ` +
    `first chart ${Math.round(ms)} ms after the navigation started (polled every 50 ms)`);
  return page;
}

// The page's main-thread time over `seconds`, shown and then hidden, on a
// run restarted first: the one measured before may otherwise reach its
// Maximum Replications meanwhile, and its report's notice stops the loop.
async function processorTime(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const over = async () => {
    const before = await taskSeconds();
    const start = Date.now();
    await page.waitForTimeout(seconds * 1000);
    return (await taskSeconds() - before) / ((Date.now() - start) / 1000);
  };
  const setHidden = (h) => page.evaluate((hidden) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, h);
  await page.keyboard.press('Alt+S');
  await page.keyboard.press('U');
  const shown = await over();
  await setHidden(true);
  const hidden = await over();
  await setHidden(false);
  console.log(`main thread busy: ${(100 * shown).toFixed(1)}% shown, ${(100 * hidden).toFixed(2)}% hidden`);
}

const session = await startBrowser();
try {
  const context = await session.newContext();
  const page = await firstLoad(context);
  await measure(page, 'defaults (N 2, RefreshDelay 1000)');
  await processorTime(page);

  await chooseItem(page, await openMenu(page, 2), 0);
  await enterValue(page, 'Number of Values to be Averaged', '100');
  await menuKeys(page, 'O', 'S');
  await enterValue(page, 'Samples Between Refreshes', '10000');
  await measure(page, 'N 100, RefreshDelay 10000');

  if (values.screenshot) {
    // The README's picture, at a device pixel ratio of 2.
    const sharp = await session.newContext({ deviceScaleFactor: 2, viewport: { width: 1000, height: 790 } });
    const shown = await openProgram(sharp, session.url);
    await menuKeys(shown, 'S', 'N');
    await enterValue(shown, 'Number of Values to be Averaged', '25');
    await menuKeys(shown, 'O', 'S');
    await enterValue(shown, 'Samples Between Refreshes', '1000');
    await waitForChart(shown);
    await shown.waitForTimeout(1500);
    await shown.screenshot({ path: values.screenshot });
    console.log(`screenshot: ${values.screenshot}`);
    await sharp.close();
  }
  await context.close();
} finally {
  await session.close();
}
