// The page around the program: it makes sure only one tab of this page runs
// the program at a time (each tab works on its own copy of the files and
// saves the whole copy, so a second one would overwrite the first one's
// reports), loads the files from the browser's storage before the program
// starts, and offers them for download.
'use strict';

(function () {
  var FILES_DIR = '/vorlex';
  var LOCK_NAME = 'vorlex-program';
  var message = document.getElementById('message');
  var desktop = document.getElementById('desktop');

  function say(text) {
    message.textContent = text;
    message.hidden = !text;
  }

  // The browser's storage appears as the program's working directory; its
  // contents are read in before the program starts.
  function mountFiles(Module) {
    var FS = Module.FS;
    FS.mkdir(FILES_DIR);
    FS.mount(FS.filesystems.IDBFS, {}, FILES_DIR);
    FS.chdir(FILES_DIR);
    Module.addRunDependency('vorlex-files');
    FS.syncfs(true, function (error) {
      if (error) console.error('vorlex: reading the saved files failed', error);
      Module.removeRunDependency('vorlex-files');
    });
  }

  // Runs the program; resolves when it has ended.
  function runProgram() {
    return new Promise(function (resolve) {
      say('');
      window.Module = {
        desktop: desktop,
        preRun: [function () { mountFiles(window.Module); }],
        onProgramEnded: function () {
          say('The simulator has ended. Reload the page to start it again.');
          desktop.replaceChildren();
          resolve();
        },
        onAbort: function () {
          say('The simulator stopped because of an error. Reload the page to start it again.');
          resolve();
        },
      };
      var script = document.createElement('script');
      script.src = 'vorlex.js';
      script.onerror = function () {
        say('The simulator could not be loaded. Reload the page to try again.');
        resolve();
      };
      document.body.appendChild(script);
    });
  }

  // Waits, with a plain word to the user, while another tab has the program.
  function runInOneTabOnly() {
    if (!navigator.locks) return runProgram();
    return navigator.locks
      .request(LOCK_NAME, { ifAvailable: true }, function (lock) {
        return lock ? runProgram().then(function () { return true; }) : false;
      })
      .then(function (ran) {
        if (ran) return;
        say('The simulator is already open in another tab or window of this browser. ' +
            'Only one can run at a time, so that neither overwrites the other\'s reports. ' +
            'Close the other one and the simulator starts here.');
        return navigator.locks.request(LOCK_NAME, runProgram);
      });
  }

  // The links hand out the program's current files, made on the spot.
  function offerFile(link, name) {
    link.addEventListener('click', function (e) {
      e.preventDefault();
      var FS = window.Module && window.Module.FS;
      var path = FILES_DIR + '/' + name;
      if (!FS) {
        say('The files are with the simulator: download them from the tab that runs it.');
        return;
      }
      if (!FS.analyzePath(path).exists) {
        say(name + ' has not been written yet.');
        return;
      }
      var blob = new Blob([FS.readFile(path)], { type: 'application/octet-stream' });
      var url = URL.createObjectURL(blob);
      var a = document.createElement('a');
      a.href = url;
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
    });
  }

  offerFile(document.getElementById('download-sav'), 'vorlex.sav');
  offerFile(document.getElementById('download-par'), 'vorlex.par');

  if (typeof WebAssembly !== 'object') {
    say('This browser cannot run the simulator: it has no WebAssembly.');
  } else {
    runInOneTabOnly();
  }
})();
