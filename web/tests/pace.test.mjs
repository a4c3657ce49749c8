// The classroom pace box above the program: checked, the program shows the
// chart of every batch, one per display frame, so that a run grows by
// Samples Between Refreshes averages a frame; the browser keeps the choice;
// unchecked, the program runs at its own speed again.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  download, menuKeys, openProgram, splitReports, startBrowser, waitForDialog, waitForDialogClosed,
} from './harness.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(async () => {
  await session?.close();
});

// The averages of a run restarted now and reported after `ms`.
async function averagesIn(page, ms) {
  await page.keyboard.press('Alt+S');
  await page.keyboard.press('U');
  await page.waitForTimeout(ms);
  await menuKeys(page, 'F', 'W');
  await waitForDialog(page, 'Results Saved...');
  const reports = splitReports(await download(page, 'vorlex.sav'));
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, 'Results Saved...');
  const line = reports[reports.length - 1].split('\r\n')
    .find((l) => l.startsWith('Total Number of Averages'));
  return Number(line.slice(line.indexOf('=') + 1));
}

test('the classroom pace adds Samples Between Refreshes averages a frame, and the page keeps it', async () => {
  const context = await session.newContext();
  try {
    const page = await openProgram(context, session.url);
    const box = page.locator('#pace');
    assert.equal(await box.isChecked(), false);
    await box.check();
    // Two seconds of the headless browser's 60 frames a second, of 1000
    // averages each (the default refresh), with room for a slow machine.
    const paced = await averagesIn(page, 2000);
    assert.ok(paced >= 1000 && paced <= 2.5 * 60 * 1000, `${paced} averages in two seconds, paced`);

    await page.reload();
    await page.waitForSelector('#pace');
    assert.equal(await page.locator('#pace').isChecked(), true, 'the choice is kept');
    await page.locator('#pace').uncheck();
    const quick = await averagesIn(page, 1000);
    assert.ok(quick > 10 * paced, `${quick} averages in a second at the program's own speed`);
  } finally {
    await context.close();
  }
});
