// The page's files in the browser's storage: one tab at a time also where
// the browser offers no locks (plain HTTP from a named host), a tab that
// was taken over or holds a stale copy writes nothing back, and a browser
// that refuses to store makes the program say so as a full disk does.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  download, launchBlockingSiteData, menuKeys, openProgram, splitReports, startBrowser, waitForChart, waitForDialog,
  waitForDialogClosed, waitForMessage, windowCaptions,
} from './harness.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(async () => {
  await session.close();
});

const WAITING = /already open in another tab/;
const TAKEN_OVER = /taken over by another tab/;

// The lease time of the pages of `context`, in milliseconds.
async function leaseTime(context, leaseMs) {
  await context.addInitScript((ms) => { window.vorlexSettings = { leaseMs: ms }; }, leaseMs);
}

// What the storage holds, read by the page as another tab would: the
// files by name (as Latin-1 text), the generation and the lease.
function stored(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open('/vorlex', 21);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const tx = request.result.transaction('FILE_DATA', 'readonly');
      const out = { files: {}, generation: 0, lease: null };
      tx.objectStore('FILE_DATA').openCursor().onsuccess = (e) => {
        const cursor = e.target.result;
        if (!cursor) return;
        if (cursor.key === 'generation') out.generation = cursor.value;
        else if (cursor.key === 'lease') out.lease = cursor.value;
        else if (cursor.value.contents)
          out.files[cursor.key.split('/').pop()] = Array.from(cursor.value.contents,
            (c) => String.fromCharCode(c)).join('');
        cursor.continue();
      };
      tx.oncomplete = () => { request.result.close(); resolve(out); };
    };
  }));
}

// Changes the storage behind the program's back, as another tab would:
// `files` (name -> text) written with the generation moved on, or the
// lease given to `owner`.
function changeStorage(page, { files = {}, owner = null }) {
  return page.evaluate(({ files, owner }) => new Promise((resolve, reject) => {
    const request = indexedDB.open('/vorlex', 21);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const tx = request.result.transaction('FILE_DATA', 'readwrite');
      const store = tx.objectStore('FILE_DATA');
      for (const [name, text] of Object.entries(files)) {
        const contents = Uint8Array.from(text, (c) => c.charCodeAt(0));
        store.put({ timestamp: new Date(), mode: 0o100666, contents }, '/vorlex/' + name);
      }
      if (owner) store.put({ owner, beat: 0 }, 'lease');
      else store.get('generation').onsuccess = (e) => store.put((e.target.result || 0) + 1, 'generation');
      tx.oncomplete = () => { request.result.close(); resolve(); };
    };
  }), { files, owner });
}

async function writeReport(page, caption) {
  await menuKeys(page, 'F', 'W');
  await waitForDialog(page, caption);
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, caption);
}

test('over plain HTTP from a named host, where the browser has no locks, a second tab waits and takes over when the first one closes or crashes', async () => {
  const context = await session.newContext();
  // Long enough that a tab that answers is never taken for gone on a busy
  // machine.
  await leaseTime(context, 1500);
  const first = await openProgram(context, session.namedUrl);
  assert.deepEqual(await first.evaluate(() => [window.isSecureContext, 'locks' in navigator]),
    [false, false]);
  const second = await context.newPage();
  await second.goto(session.namedUrl);
  await waitForMessage(second, WAITING);
  assert.deepEqual(await windowCaptions(second), []);

  await first.bringToFront();
  await writeReport(first, 'Results Saved...');
  await first.close();
  await waitForChart(second);
  assert.equal(splitReports(await download(second, 'vorlex.sav')).length, 1);

  // A tab that ends without a word leaves its lease behind: it is taken
  // over once it has gone a lease time without renewing it.
  const third = await context.newPage();
  await third.goto(session.namedUrl);
  await waitForMessage(third, WAITING);
  const cdp = await context.newCDPSession(second);
  cdp.send('Page.crash').catch(() => {});
  await waitForChart(third);
  await writeReport(third, 'Results Saved...');
  assert.equal(splitReports(await download(third, 'vorlex.sav')).length, 2);
  await context.close();
});

test('a tab whose lease another tab has taken writes nothing more, stops, and starts again when the other one leaves', async () => {
  const context = await session.newContext();
  // A lease long enough that the tab's own renewal does not find out first:
  // the write does.
  await leaseTime(context, 60000);
  const page = await openProgram(context, session.namedUrl);
  await writeReport(page, 'Results Saved...');
  await changeStorage(page, { owner: 'another tab' });
  const before = await stored(page);

  await menuKeys(page, 'F', 'W');
  await waitForMessage(page, TAKEN_OVER);
  assert.deepEqual(await windowCaptions(page), []);
  const after = await stored(page);
  assert.deepEqual(after, before);
  assert.equal(splitReports(Buffer.from(after.files['vorlex.sav'], 'latin1')).length, 1);

  // The other tab leaves: this one starts afresh on the files.
  await page.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.open('/vorlex', 21);
    request.onsuccess = () => {
      const tx = request.result.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').delete('lease');
      tx.oncomplete = () => {
        new BroadcastChannel('vorlex-lease').postMessage({ kind: 'released', from: 'another tab' });
        resolve();
      };
    };
  }));
  await waitForChart(page);
  await writeReport(page, 'Results Saved...');
  assert.equal(splitReports(await download(page, 'vorlex.sav')).length, 2);
  await context.close();
});

test('a tab never writes its copy over files another tab changed: the write fails, the tab reads them again, and the next one adds to them', async () => {
  const context = await session.newContext();
  const page = await openProgram(context, session.url);
  await writeReport(page, 'Results Saved...');
  const mine = (await stored(page)).files['vorlex.sav'];
  const theirs = mine + '\r\nDate/Time Stamp : written by another tab\r\n';
  const theirPar = '     3  ;shape of distribution being sampled\r\n';
  await changeStorage(page, { files: { 'vorlex.sav': theirs, 'vorlex.par': theirPar } });

  await writeReport(page, 'Results Not Saved...');
  await waitForMessage(page, /read them again/);
  assert.equal((await stored(page)).files['vorlex.sav'], theirs);

  await writeReport(page, 'Results Saved...');
  const now = await stored(page);
  assert.ok(now.files['vorlex.sav'].startsWith(theirs));
  assert.equal(splitReports(Buffer.from(now.files['vorlex.sav'], 'latin1')).length, 3);
  assert.equal(now.files['vorlex.par'], theirPar);
  assert.equal((await download(page, 'vorlex.sav')).toString('latin1'), now.files['vorlex.sav']);
  await context.close();
});

// Makes the page's storage refuse every write of a file while
// `window.storageFull` is set, as a browser that has run out of room for
// the site does: 'at once' from the write itself, 'later' by ending the
// transaction with the error (as Chromium does); 'always' refuses every
// write at all, later.
async function fillableStorage(context) {
  await context.addInitScript(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const full = window.storageFull === 'always' ||
        (window.storageFull && String(args[1]).startsWith('/'));
      if (full && window.storageFull === 'at once')
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      const request = put.apply(this, args);
      if (full) {
        const tx = this.transaction;
        request.addEventListener('success', () => {
          if (tx.error) return;
          Object.defineProperty(tx, 'error', {
            get: () => new DOMException('The quota has been exceeded.', 'QuotaExceededError'),
          });
          tx.abort();
        });
      }
      return request;
    };
  });
}

test('when the browser has no room left, a report is "Results Not Saved..." and Save shows no notice; once there is room both are saved', async () => {
  const context = await session.newContext();
  await fillableStorage(context);
  const page = await openProgram(context, session.url);
  await page.evaluate(() => { window.storageFull = 'later'; });
  await writeReport(page, 'Results Not Saved...');
  await waitForMessage(page, /no room left/);

  await page.evaluate(() => { window.storageFull = 'at once'; });
  await writeReport(page, 'Results Not Saved...');
  await menuKeys(page, 'F', 'S');
  // The program takes the keys in order: the dialog opens only after the
  // save has ended, and no notice came before it.
  await menuKeys(page, 'O', 'I');
  await waitForDialog(page, 'Set Initial Seed...');
  assert.ok(!(await windowCaptions(page)).includes('Parameters Saved...'));
  await page.keyboard.press('Escape');
  await waitForDialogClosed(page, 'Set Initial Seed...');
  assert.deepEqual((await stored(page)).files, {});
  assert.equal(await download(page, 'vorlex.sav'), null);

  await page.evaluate(() => { window.storageFull = null; });
  await writeReport(page, 'Results Saved...');
  await menuKeys(page, 'F', 'S');
  await waitForDialog(page, 'Parameters Saved...');
  await page.keyboard.press('Enter');
  await waitForDialogClosed(page, 'Parameters Saved...');
  await page.reload();
  await waitForChart(page);
  assert.equal(splitReports(await download(page, 'vorlex.sav')).length, 1);
  assert.match((await download(page, 'vorlex.par')).toString('latin1'), /;random number seed/);
  await context.close();
});

// What a page whose storage does not open must show and do.
async function checkUnsaved(page) {
  assert.match(await waitForMessage(page, /does not let the page store files/), /cannot be saved/);
  assert.equal(await page.isVisible('#message'), true);
  await writeReport(page, 'Results Not Saved...');
  await menuKeys(page, 'F', 'S');
  await menuKeys(page, 'O', 'I');
  await waitForDialog(page, 'Set Initial Seed...');
  assert.ok(!(await windowCaptions(page)).includes('Parameters Saved...'));
  await page.keyboard.press('Escape');
  assert.equal(await download(page, 'vorlex.sav'), null);
}

test('when the browser has no room left from the start, the program runs on the files stored and says its reports are "Results Not Saved..."', async () => {
  const context = await session.newContext();
  await fillableStorage(context);
  const page = await openProgram(context, session.url);
  await writeReport(page, 'Results Saved...');

  await context.addInitScript(() => { window.storageFull = 'always'; });
  await page.reload();
  await waitForChart(page);
  assert.match(await waitForMessage(page, /no room left/), /cannot be saved/);
  await writeReport(page, 'Results Not Saved...');
  assert.equal(splitReports(await download(page, 'vorlex.sav')).length, 1);
  await context.close();
});

test('in a browser set to block sites\' data, the page says so and the program\'s reports are "Results Not Saved..."', async () => {
  const blocking = await launchBlockingSiteData();
  try {
    await checkUnsaved(await openProgram(blocking.context, session.url));
  } finally {
    await blocking.close();
  }
});

test('when the browser\'s storage fails to open, the page says so and the program\'s reports are "Results Not Saved..."', async () => {
  const context = await session.newContext();
  // As a browser whose storage is refused: no storage opens.
  await context.addInitScript(() => {
    const denied = () => new DOMException('Access is denied for this document.', 'SecurityError');
    Object.defineProperty(window, 'sessionStorage', { get() { throw denied(); } });
    IDBFactory.prototype.open = function () {
      const request = new EventTarget();
      request.error = new DOMException('The user denied permission to access the database.',
        'UnknownError');
      setTimeout(() => request.onerror && request.onerror(new Event('error')), 0);
      return request;
    };
  });
  await checkUnsaved(await openProgram(context, session.url));
  await context.close();
});
