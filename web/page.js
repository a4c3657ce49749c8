// The page around the program: it opens the browser's storage, runs the
// program in one tab at a time (files.js), gives the program its files and
// writes them out when the program syncs one, offers them for download, and
// tells the user in a line above the program what the page is doing.
'use strict';

(function () {
  var message = document.getElementById('message');
  var storageNote = document.getElementById('storage-note');
  var desktop = document.getElementById('desktop');
  var running = false;
  var notWritten = false; // the message says a file has not been written yet

  function say(text) {
    message.textContent = text;
    message.hidden = !text;
    notWritten = false;
  }

  // The program's sync (file_sync.js) lands here: the changed files go to
  // storage, and the program learns whether they got there.
  function saveFiles(done) {
    VorlexFiles.save(window.Module.FS, function (error) {
      if (!error && notWritten) say('');
      if (error === 'QuotaExceededError')
        say('The browser has no room left for this page\'s files: the last change was not saved. ' +
            'Download the files, then free some space (or allow the page more) and try again.');
      else if (error && error !== 'lost' && error !== 'unavailable' && error !== 'stale')
        say('The browser did not store the last change (' + error + ').');
      done(error);
    });
  }

  // The files read from storage become the program's working directory
  // before the program starts.
  function mountFiles(Module, entries) {
    var FS = Module.FS;
    FS.mkdir(VorlexFiles.DIR);
    FS.chdir(VorlexFiles.DIR);
    VorlexFiles.install(FS, entries);
  }

  // The program's build for this browser: the one made for WebAssembly's
  // 128-bit vectors where the browser has them (its batch is several times
  // faster, with the same results), the plain one elsewhere. The test is a
  // module of one function that makes a vector (i32x4.splat), which only a
  // browser with the vectors accepts. `?wasm=scalar` or `?wasm=simd` in the
  // page's address asks for one.
  function programScript() {
    var asked = new URLSearchParams(location.search).get('wasm');
    if (asked === 'scalar') return 'vorlex.js';
    if (asked === 'simd') return 'vorlex-simd.js';
    var vectorModule = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1,
                                       0, 10, 8, 1, 6, 0, 65, 0, 253, 17, 11]);
    return WebAssembly.validate(vectorModule) ? 'vorlex-simd.js' : 'vorlex.js';
  }

  // The classroom pace (the desktop program's --pace): the chart of every
  // batch shown, one per display frame, so that Samples Between Refreshes is
  // the number of averages added per frame. The box above the program sets
  // it; the browser keeps the choice for the next visit (when the page may
  // store anything). The program takes it when it starts (Module.pace) and
  // whenever the box changes; the keyboard goes back to the program.
  var paceBox = document.getElementById('pace');
  function setUpPace() {
    try {
      paceBox.checked = localStorage.getItem('vorlex-pace') === 'on';
    } catch (e) {
      // storage blocked: the box starts unchecked and is not remembered
    }
    paceBox.addEventListener('change', function () {
      try {
        localStorage.setItem('vorlex-pace', paceBox.checked ? 'on' : 'off');
      } catch (e) {
        // not remembered
      }
      var program = window.Module;
      if (running && program && program._vorlex_set_pace) program._vorlex_set_pace(paceBox.checked ? 1 : 0);
      paceBox.blur();
    });
  }
  setUpPace();

  // Loads and runs the program on `entries`; `refused`, the storage's error
  // when it will store nothing.
  function runProgram(entries, refused) {
    if (refused === 'QuotaExceededError')
      say('The browser has no room left for this page\'s files: the simulator runs, but its ' +
          'reports and parameters cannot be saved. Download the files, then free some space.');
    else if (refused)
      say('The browser refuses to store this page\'s files (' + refused + '): the simulator ' +
          'runs, but its reports and parameters cannot be saved.');
    else say('');
    running = true;
    window.Module = {
      desktop: desktop,
      pace: paceBox.checked,
      saveFiles: saveFiles,
      preRun: [function () { mountFiles(window.Module, entries); }],
      onProgramEnded: function () {
        running = false;
        VorlexFiles.release();
        say('The simulator has ended. Reload the page to start it again.');
        desktop.replaceChildren();
      },
      onAbort: function () {
        running = false;
        VorlexFiles.release();
        say('The simulator stopped because of an error. Reload the page to start it again.');
      },
    };
    var script = document.createElement('script');
    script.src = programScript();
    script.onerror = function () {
      running = false;
      VorlexFiles.release();
      say('The simulator could not be loaded. Reload the page to try again.');
    };
    document.body.appendChild(script);
  }

  function sayWaiting() {
    say('The simulator is already open in another tab or window of this browser. ' +
        'Only one can run at a time, so that neither overwrites the other\'s reports. ' +
        'Close the other one and the simulator starts here.');
  }

  // Another tab took over while this one did not answer (its computer
  // slept, say): this tab's program stops where it is and writes nothing
  // more, and the page starts afresh when its turn comes again.
  VorlexFiles.on('lost', function () {
    if (!running) return;
    running = false;
    if (window.Module && window.Module.stopProgram) window.Module.stopProgram();
    desktop.replaceChildren();
    say('The simulator was taken over by another tab or window of this browser while this one ' +
        'was not answering. It starts here again when the other one closes.');
    VorlexFiles.waitForTurn(function () { location.reload(); });
  });

  VorlexFiles.on('reloaded', function () {
    say('Another tab or window changed the files meanwhile, so this one did not overwrite ' +
        'them; it has read them again, and the next save adds to them.');
  });

  // A page brought back from the browser's history has given its lease up.
  window.addEventListener('pageshow', function (e) {
    if (e.persisted) location.reload();
  });

  // The bytes of a file: the program's own copy in the tab that runs it,
  // the stored one elsewhere; null when there is none or it is empty.
  function fileBytes(name, callback) {
    var FS = running && window.Module && window.Module.FS;
    if (FS) {
      var path = VorlexFiles.DIR + '/' + name;
      var bytes = FS.analyzePath(path).exists ? FS.readFile(path) : null;
      callback(bytes && bytes.length ? bytes : null);
      return;
    }
    VorlexFiles.readFile(name, function (bytes) { callback(bytes && bytes.length ? bytes : null); });
  }

  function saveAs(name, bytes) {
    var blob = new Blob([bytes], { type: 'application/octet-stream' });
    var url = URL.createObjectURL(blob);
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }

  // The links hand out the files as they are now. The keyboard goes back to
  // the program afterwards, so that Enter reaches an open notice and does
  // not download the file again.
  function offerFile(link, name) {
    link.addEventListener('click', function (e) {
      e.preventDefault();
      link.blur();
      fileBytes(name, function (bytes) {
        if (!bytes) {
          say(name + ' has not been written yet.');
          notWritten = true;
          return;
        }
        if (notWritten) say('');
        saveAs(name, bytes);
      });
    });
  }

  offerFile(document.getElementById('download-sav'), 'vorlex.sav');
  offerFile(document.getElementById('download-par'), 'vorlex.par');

  // Storage the browser may clear when it runs short of room is asked to be
  // kept; the note above the program tells where the files live.
  function askToKeepFiles() {
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then(function (kept) {
      if (!kept)
        storageNote.textContent += ' The browser may delete them when it runs short of space.';
    }, function () {});
  }

  function start() {
    if (typeof WebAssembly !== 'object') {
      say('This browser cannot run the simulator: it has no WebAssembly.');
      return;
    }
    VorlexFiles.open(function (available) {
      if (!available) {
        storageNote.hidden = true;
        runProgram([]);
        say('This browser does not let the page store files (its site data may be blocked): ' +
            'the simulator runs, but its reports and parameters cannot be saved.');
        return;
      }
      askToKeepFiles();
      VorlexFiles.waitForTurn(runProgram, sayWaiting);
    });
  }

  start();
})();
