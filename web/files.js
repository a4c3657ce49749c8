// The page's files in the browser's storage (IndexedDB), and the rule that
// only one tab of this page runs the program at a time.
//
// Each tab that runs the program works on its own copy of the files (the
// program's working directory, in memory) and writes the changed files out
// whenever the program syncs one. The tab that may do so holds a lease kept
// in the same database: it renews the lease now and then and whenever a
// waiting tab asks over a BroadcastChannel, and a waiting tab takes the lease
// over when the holder has left it or has not renewed it for a whole lease
// time. The lease needs nothing but IndexedDB, which every context has, also
// plain HTTP from a named host, where the browser offers no locks.
//
// Every write checks, in the same transaction, that this tab still holds the
// lease and that the files are still the generation it read: a tab never
// writes back a stale copy over what another tab wrote.
//
// The database is the one the page has always used ('/vorlex', the files
// keyed by their paths, each with its time stamp, mode and contents), so the
// files saved by earlier versions of the page are still there. The lease and
// the generation sit beside them under keys that are not paths.
'use strict';

var VorlexFiles = (function () {
  var DIR = '/vorlex';
  var DB_NAME = '/vorlex';
  var DB_VERSION = 21;
  var STORE = 'FILE_DATA';
  var LEASE_KEY = 'lease';
  var GENERATION_KEY = 'generation';
  var settings = window.vorlexSettings || {};
  // How long a holder may go without renewing before a waiting tab takes
  // over. A hidden tab's timers may run only once a second; it still
  // answers a waiting tab's call at once.
  var LEASE_MS = settings.leaseMs || 5000;

  var db = null;
  var me = randomId();
  var beat = 0; // the count in the lease this tab last wrote
  var holding = false;
  var generation = 0; // the generation of the files this tab has read
  var known = new Map(); // path -> { mtime, size } as the storage holds it
  var stale = false;
  // The storage's error when it refused even to take the lease (no room
  // left): the tab runs the program on the files it read, and every write
  // fails with it.
  var refusal = null;
  var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('vorlex-lease') : null;
  var listeners = { lost: [], reloaded: [] };

  // A tab that reloads leaves its lease to the page that follows it in the
  // same tab, which then need not wait for it to run out.
  // (A browser that blocks site data refuses even to show this storage.)
  var tabStorage = null;
  try {
    tabStorage = window.sessionStorage;
  } catch (e) {
    // no storage at all: the page then stores no files either
  }
  var predecessor = tabStorage && tabStorage.getItem('vorlex-left');
  if (tabStorage) tabStorage.removeItem('vorlex-left');

  function randomId() {
    var bytes = new Uint8Array(8);
    crypto.getRandomValues(bytes);
    return Array.prototype.map.call(bytes, function (b) { return (b + 256).toString(16).slice(1); }).join('');
  }

  function emit(name, value) {
    listeners[name].forEach(function (f) { f(value); });
  }

  function on(name, f) {
    listeners[name].push(f);
  }

  // Opens the database; calls back with true when the browser lets the page
  // store files, false when it does not (site data blocked, no IndexedDB).
  function open(callback) {
    var request;
    try {
      request = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (e) {
      callback(false, e);
      return;
    }
    request.onupgradeneeded = function () {
      var store = request.result.objectStoreNames.contains(STORE)
        ? request.transaction.objectStore(STORE)
        : request.result.createObjectStore(STORE);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    request.onsuccess = function () {
      db = request.result;
      // A newer page in another tab changes the database: this one steps
      // aside rather than hold it up.
      db.onversionchange = function () { db.close(); };
      callback(true);
    };
    request.onerror = function (e) {
      e.preventDefault();
      callback(false, request.error);
    };
  }

  function isFileKey(key) {
    return typeof key === 'string' && key.indexOf(DIR + '/') === 0;
  }

  // The stored files and their generation, read in `tx`; `done` gets them
  // when the transaction has committed.
  function readStored(tx, done) {
    var store = tx.objectStore(STORE);
    var entries = [];
    var stored = 0;
    store.get(GENERATION_KEY).onsuccess = function (e) { stored = e.target.result || 0; };
    store.openCursor().onsuccess = function (e) {
      var cursor = e.target.result;
      if (!cursor) return;
      if (isFileKey(cursor.key)) entries.push({ path: cursor.key, entry: cursor.value });
      cursor.continue();
    };
    tx.addEventListener('complete', function () { done(entries, stored); });
  }

  // Takes the files read from storage as the copy this tab works on.
  function adopt(entries, stored) {
    generation = stored;
    known = new Map();
    entries.forEach(function (item) {
      if (item.entry.contents)
        known.set(item.path, { mtime: item.entry.timestamp.getTime(), size: item.entry.contents.length });
      else known.set(item.path, { mtime: item.entry.timestamp.getTime(), size: -1 });
    });
  }

  // Puts the files read from storage into the program's working directory
  // (emscripten's in-memory file system). Files the storage lacks stay:
  // the program may hold one open.
  function install(FS, entries) {
    entries.sort(function (a, b) { return a.path < b.path ? -1 : 1; });
    entries.forEach(function (item) {
      var entry = item.entry;
      if (FS.isDir(entry.mode)) {
        FS.mkdirTree(item.path, entry.mode);
      } else {
        FS.writeFile(item.path, entry.contents);
        FS.chmod(item.path, entry.mode);
      }
      FS.utime(item.path, entry.timestamp.getTime(), entry.timestamp.getTime());
    });
  }

  // The working directory's files now: path -> { mtime, size, mode, node }.
  function localFiles(FS) {
    var files = new Map();
    var folders = [DIR];
    while (folders.length) {
      var folder = folders.pop();
      FS.readdir(folder).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = folder + '/' + name;
        var stat = FS.stat(path);
        var isDir = FS.isDir(stat.mode);
        if (isDir) folders.push(path);
        files.set(path, { mtime: stat.mtime.getTime(), size: isDir ? -1 : stat.size, mode: stat.mode });
      });
    }
    return files;
  }

  function changed(local, path) {
    var before = known.get(path);
    return !before || before.mtime !== local.mtime || before.size !== local.size;
  }

  function entryOf(FS, path, file) {
    var entry = { timestamp: new Date(file.mtime), mode: file.mode };
    if (file.size >= 0) entry.contents = FS.readFile(path);
    return entry;
  }

  // Writes the files the program changed since they were last read or
  // written, if this tab still holds the lease and the stored files are
  // still the generation it has. `done(error)`: null when written, else the
  // reason: 'unavailable', 'lost', 'stale' or the storage's error name
  // (QuotaExceededError when full).
  function save(FS, done) {
    if (!db) return done('unavailable');
    if (refusal) return done(refusal);
    if (stale) return done('stale');
    if (!holding) return done('lost');
    var local = localFiles(FS);
    var puts = [], deletes = [];
    local.forEach(function (file, path) { if (changed(file, path)) puts.push(path); });
    known.forEach(function (file, path) { if (!local.has(path)) deletes.push(path); });
    if (!puts.length && !deletes.length) return done(null);

    var reason = null;
    var tx;
    try {
      tx = db.transaction(STORE, 'readwrite');
    } catch (e) {
      return done(e.name || 'failed');
    }
    var store = tx.objectStore(STORE);
    function refuse(why) {
      reason = why;
      try {
        tx.abort();
      } catch (e) {
        // already ending
      }
    }
    var lease, stored;
    store.get(LEASE_KEY).onsuccess = function (e) { lease = e.target.result; };
    store.get(GENERATION_KEY).onsuccess = function (e) {
      stored = e.target.result || 0;
      if (!lease || lease.owner !== me) return refuse('lost');
      if (stored !== generation) return refuse('stale');
      try {
        puts.forEach(function (path) { store.put(entryOf(FS, path, local.get(path)), path); });
        deletes.forEach(function (path) { store.delete(path); });
        store.put(generation + 1, GENERATION_KEY);
        store.put({ owner: me, beat: ++beat }, LEASE_KEY);
      } catch (error) {
        refuse(error.name || 'failed');
      }
    };
    tx.oncomplete = function () {
      generation++;
      known = new Map();
      local.forEach(function (file, path) { known.set(path, { mtime: file.mtime, size: file.size }); });
      done(null);
    };
    tx.onabort = function () {
      var why = reason || (tx.error && tx.error.name) || 'failed';
      if (why === 'lost') loseLease();
      if (why === 'stale') reloadLater(FS);
      done(why);
    };
    tx.onerror = function (e) { e.preventDefault(); };
  }

  // A refused write leaves the program to undo its change (a report cut off
  // again) before the storage's copy replaces this tab's: the copy is read
  // again once the program has had its turn, and until then every write is
  // refused.
  function reloadLater(FS) {
    if (stale) return;
    stale = true;
    setTimeout(function () {
      var tx = db.transaction(STORE, 'readonly');
      readStored(tx, function (entries, stored) {
        install(FS, entries);
        adopt(entries, stored);
        stale = false;
        emit('reloaded');
      });
    }, 0);
  }

  // One stored file's bytes, read straight from storage (a tab that does
  // not run the program offers them too); null when there is none.
  function readFile(name, callback) {
    if (!db) return callback(null);
    var request = db.transaction(STORE, 'readonly').objectStore(STORE).get(DIR + '/' + name);
    request.onsuccess = function () {
      var entry = request.result;
      callback(entry && entry.contents ? entry.contents : null);
    };
    request.onerror = function (e) {
      e.preventDefault();
      callback(null);
    };
  }

  // --- The lease ---

  var renewTimer = 0;
  var waitTimer = 0;
  var seen = null; // the holder's lease as a waiting tab last saw it change
  var attemptTurn = null; // a waiting tab's next try, at once when the holder leaves

  function loseLease() {
    if (!holding) return;
    holding = false;
    clearInterval(renewTimer);
    emit('lost');
  }

  function renew() {
    if (!holding || !db) return;
    var tx = db.transaction(STORE, 'readwrite');
    var store = tx.objectStore(STORE);
    store.get(LEASE_KEY).onsuccess = function (e) {
      var lease = e.target.result;
      if (!lease || lease.owner !== me) {
        tx.abort();
        loseLease();
        return;
      }
      store.put({ owner: me, beat: ++beat }, LEASE_KEY);
    };
    tx.onerror = function (e) { e.preventDefault(); };
  }

  // Whether a waiting tab may take `lease`: none, left by this tab's
  // predecessor, or not renewed for a whole lease time of this tab's own
  // watching. A holder that has been quiet for half of it is asked to
  // renew at once, as is every new holder.
  function mayTake(lease) {
    if (!lease || lease.owner === predecessor) return true;
    var now = performance.now();
    if (!seen || seen.owner !== lease.owner || seen.beat !== lease.beat) {
      var newHolder = !seen || seen.owner !== lease.owner;
      seen = { owner: lease.owner, beat: lease.beat, since: now, asked: newHolder };
      if (newHolder) askHolder();
      return false;
    }
    if (!seen.asked && now - seen.since >= LEASE_MS / 2) {
      seen.asked = true;
      askHolder();
    }
    return now - seen.since >= LEASE_MS;
  }

  function askHolder() {
    if (channel) channel.postMessage({ kind: 'anyone', from: me });
  }

  // One attempt to take the lease; `done(entries, stored)` when taken (the
  // files read in the same transaction), `done(null)` when another tab
  // holds it, `done(null, 0, error)` when the storage refused the lease.
  function tryTake(done) {
    var tx = db.transaction(STORE, 'readwrite');
    var store = tx.objectStore(STORE);
    var taken = false;
    store.get(LEASE_KEY).onsuccess = function (e) {
      if (!mayTake(e.target.result)) return;
      taken = true;
      beat = 0;
      store.put({ owner: me, beat: beat }, LEASE_KEY);
      readStored(tx, function (entries, stored) { done(entries, stored); });
    };
    tx.oncomplete = function () { if (!taken) done(null); };
    tx.onerror = function (e) { e.preventDefault(); };
    tx.onabort = function () { done(null, 0, taken ? (tx.error && tx.error.name) || 'failed' : null); };
  }

  // Calls `onTurn(entries)` once this tab holds the lease, with the files
  // read as it was taken; `onWait()` first when another tab holds it. When
  // the storage refuses the lease, `onTurn(entries, error)` with the files
  // read, none of which can then be written.
  function waitForTurn(onTurn, onWait) {
    var waiting = false;
    var done = false;
    function attempt() {
      if (done) return;
      tryTake(function (entries, stored, refused) {
        if (done) return;
        if (refused) {
          done = true;
          clearInterval(waitTimer);
          refusal = refused;
          readStored(db.transaction(STORE, 'readonly'), function (files, generationRead) {
            adopt(files, generationRead);
            onTurn(files, refused);
          });
          return;
        }
        if (!entries) {
          if (!waiting) {
            waiting = true;
            if (onWait) onWait();
          }
          return;
        }
        done = true;
        clearInterval(waitTimer);
        holding = true;
        adopt(entries, stored);
        renewTimer = setInterval(renew, LEASE_MS / 3);
        onTurn(entries);
      });
    }
    waitTimer = setInterval(attempt, LEASE_MS / 4);
    attemptTurn = attempt;
    attempt();
  }

  // Gives the lease up (the program has ended, or the page goes away) and
  // tells the waiting tabs.
  function release() {
    if (!holding) return;
    holding = false;
    clearInterval(renewTimer);
    var tx = db.transaction(STORE, 'readwrite');
    var store = tx.objectStore(STORE);
    store.get(LEASE_KEY).onsuccess = function (e) {
      var lease = e.target.result;
      if (lease && lease.owner === me) store.delete(LEASE_KEY);
    };
    tx.onerror = function (e) { e.preventDefault(); };
    if (channel) channel.postMessage({ kind: 'released', from: me });
  }

  if (channel) {
    channel.onmessage = function (e) {
      var message = e.data || {};
      if (message.kind === 'anyone' && holding) renew();
      else if (message.kind === 'released' && attemptTurn) attemptTurn();
    };
  }

  window.addEventListener('pagehide', function () {
    if (holding && tabStorage) tabStorage.setItem('vorlex-left', me);
    release();
  });

  return {
    DIR: DIR,
    open: open,
    waitForTurn: waitForTurn,
    install: install,
    save: save,
    readFile: readFile,
    release: release,
    on: on,
  };
})();
