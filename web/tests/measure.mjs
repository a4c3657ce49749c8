// Measures the page in headless Chromium and records the README's picture:
//   node web/tests/measure.mjs [--seconds S] [--screenshot docs/screenshot-web.png]
// Idle steps and observations per second come from the program's own
// report: a run is restarted, left alone for S seconds and reported with
// Write Detailed Output. Each idle step runs one batch of RefreshDelay
// averages of N observations. Animation frames per second show that the
// page keeps drawing while the simulation runs.
import { parseArgs } from 'node:util';
import {
  chooseItem, download, enterValue, menuKeys, openMenu, openProgram, splitReports, startBrowser,
  waitForChart, waitForDialog, waitForDialogClosed,
} from './harness.mjs';

const { values } = parseArgs({
  options: { seconds: { type: 'string', default: '10' }, screenshot: { type: 'string' } },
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

const session = await startBrowser();
try {
  const context = await session.newContext();
  const page = await openProgram(context, session.url);
  await measure(page, 'defaults (N 2, RefreshDelay 1000)');

  await chooseItem(page, await openMenu(page, 2), 0);
  await enterValue(page, 'Number of Values to be Averaged', '100');
  await menuKeys(page, 'O', 'S');
  await enterValue(page, 'Samples Between Refreshes', '10000');
  await measure(page, 'N 100, RefreshDelay 10000');

  if (values.screenshot) {
    await chooseItem(page, await openMenu(page, 2), 0);
    await enterValue(page, 'Number of Values to be Averaged', '25');
    await menuKeys(page, 'O', 'S');
    await enterValue(page, 'Samples Between Refreshes', '1000');
    await waitForChart(page);
    await page.waitForTimeout(1500);
    await page.screenshot({ path: values.screenshot });
    console.log(`screenshot: ${values.screenshot}`);
  }
  await context.close();
} finally {
  await session.close();
}
