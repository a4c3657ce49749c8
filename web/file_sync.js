// The program's file sync in the page (an emscripten library, replacing
// emscripten's own): fsync hands the program's files to the page, which
// writes them to the browser's storage (Module.saveFiles, page.js), and
// returns the storage's outcome, so that a browser that refuses to store
// (full, or site data blocked) fails the write as a full disk does.
// Emscripten's own sync reports such a failure as success.
mergeInto(LibraryManager.library, {
  fd_sync__sig: 'ii',
  fd_sync__deps: ['$SYSCALLS', '$StopProgram'],
  fd_sync: function (fd) {
    try {
      SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      return {{{ cDefine('EBADF') }}};
    }
    return Asyncify.handleSleep(function (wakeUp) {
      Module['saveFiles'](function (error) {
        if (!error) wakeUp(0);
        else if (error === 'QuotaExceededError') wakeUp({{{ cDefine('ENOSPC') }}});
        else wakeUp({{{ cDefine('EIO') }}});
      });
    });
  },

  // Module.stopProgram() stops the program where it is, for good: it is
  // never resumed again (the page does so when another tab has taken over).
  $StopProgram: {},
  $StopProgram__postset: "Module['stopProgram'] = function () { ABORT = true; };",
});
