// The page's side of the game, in the module itself: the data folder kept in IndexedDB, the
// browser's fetch, speech and the automation console (window.lumapip.console). The Web
// Workers that run the game's threads load this file too; only the page's thread sets up.
if (typeof window !== 'undefined') {
  // Served by the game's own server (at /play/), the game uses that server for the tree, the
  // sign-in and the pictures: the page's own origin. A page served over plain http already
  // travels unprotected, so the game may talk to its server the same way.
  var servedByOurServer = /\/play\/(index\.html)?$/.test(location.pathname);
  Module.arguments = Module.arguments || [];
  if (servedByOurServer) Module.arguments.push('--settings', '/lumapip-settings.json');

  // A shared day's board: /play/#daily/YYYY-MM-DD/MODE deals that date's board of that mode,
  // which opens once the menu is up (after the first start's sign-in question).
  var sharedDaily = /^#daily\/(\d{4}-\d{2}-\d{2})\/(NoTimeLimit|TimeChallenge|LimitedTries)$/.exec(location.hash);
  if (sharedDaily) Module.arguments.push('--date', sharedDaily[1]);

  // The data folder comes back from IndexedDB before main() runs.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    if (servedByOurServer) {
      FS.writeFile('/lumapip-settings.json', JSON.stringify({
        serverUrl: location.origin,
        allowInsecureServer: location.protocol === 'http:',
      }));
    }
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    // Every change to the file system marks the data as to be copied: a still game copies nothing.
    ['write', 'rename', 'unlink', 'rmdir', 'mkdir', 'truncate', 'ftruncate', 'symlink', 'chmod', 'utime']
      .forEach(function (name) {
        var original = FS[name];
        FS[name] = function () {
          Module.lumapipStorage.changed = true;
          return original.apply(this, arguments);
        };
      });
    addRunDependency('lumapip-data');
    FS.syncfs(true, function (error) {
      if (error) console.error('lumapip: the saved data could not be read from IndexedDB: ' + error);
      removeRunDependency('lumapip-data');
    });
  });

  // Copies of the data folder to IndexedDB, one at a time. A worker's request is a ticket
  // answered once a copy that began after it has ended.
  Module.lumapipStorage = {
    changed: false,
    running: false,
    again: false,
    wanted: 0,
    waiting: [],
    ending: [],
    // A promise of the end of a copy that begins after this call.
    flushed: function () {
      var storage = this;
      return new Promise(function (resolve) {
        storage.waiting.push(resolve);
        storage.flush(0);
      });
    },
    // A promise of the moment everything written so far is in IndexedDB: a new copy if
    // anything changed since the last one began, else the end of the one under way, if any.
    settled: function () {
      var storage = this;
      if (storage.changed) return storage.flushed();
      if (!storage.running) return Promise.resolve();
      return new Promise(function (resolve) { storage.ending.push(resolve); });
    },
    flush: function (ticket) {
      if (ticket > this.wanted) this.wanted = ticket;
      if (this.running) {
        this.again = true;
        return;
      }
      this.run();
    },
    run: function () {
      var storage = this;
      var covers = storage.wanted;
      var waiting = storage.waiting;
      storage.waiting = [];
      storage.running = true;
      storage.changed = false;
      FS.syncfs(false, function (error) {
        if (error) console.error('lumapip: the data could not be written to IndexedDB: ' + error);
        storage.running = false;
        Module._lumapip_storage_flushed(covers);
        var ending = storage.ending;
        storage.ending = [];
        waiting.concat(ending).forEach(function (resolve) { resolve(); });
        if (storage.again) {
          storage.again = false;
          storage.run();
        }
      });
    },
  };
  // Files written on the page's thread (the record store, preferences) cannot wait for a
  // copy: they go at the latest a second later, and when the page is hidden or left.
  setInterval(function () {
    if (Module.calledRun && Module.lumapipStorage.changed) Module.lumapipStorage.flush(0);
  }, 1000);
  var flushNow = function () {
    if (Module.calledRun) Module.lumapipStorage.flush(0);
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flushNow();
  });
  window.addEventListener('pagehide', flushNow);

  var withText = function (text, use) {
    var pointer = allocateUTF8(text);
    try {
      return use(pointer);
    } finally {
      _free(pointer);
    }
  };

  // The game's HTTP: each fetch tells the module its status, its body piece by piece, its end.
  Module.lumapipFetch = {
    controllers: new Map(),
    start: function (id, method, url, headerLines, body, timeoutMs) {
      var controllers = this.controllers;
      var controller = new AbortController();
      controllers.set(id, controller);
      var headers = new Headers();
      headerLines.split('\n').forEach(function (line) {
        var colon = line.indexOf(':');
        if (colon > 0) headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
      });
      var why = '';
      var timer = timeoutMs > 0 ? setTimeout(function () {
        why = 'timed out after ' + timeoutMs / 1000 + ' s';
        controller.abort();
      }, timeoutMs) : 0;
      var ended = false;
      var end = function (error) {
        if (ended) return;
        ended = true;
        clearTimeout(timer);
        controllers.delete(id);
        withText(error, function (pointer) { Module._lumapip_fetch_ended(id, pointer); });
      };
      fetch(url, { method: method, headers: headers, body: body, signal: controller.signal, cache: 'no-store' })
        .then(function (response) {
          withText(response.headers.get('ETag') || '', function (pointer) {
            Module._lumapip_fetch_opened(id, response.status, pointer);
          });
          var reader = response.body.getReader();
          var pump = function () {
            return reader.read().then(function (piece) {
              if (piece.done) return end('');
              var pointer = _malloc(piece.value.length);
              HEAPU8.set(piece.value, pointer);
              var more = Module._lumapip_fetch_bytes(id, pointer, piece.value.length);
              _free(pointer);
              if (!more) {
                why = 'cancelled';
                controller.abort();
                return end('cancelled');
              }
              return pump();
            });
          };
          return pump();
        })
        .catch(function (error) {
          end(why || (controller.signal.aborted ? 'cancelled' : 'could not connect (' + error.message + ')'));
        });
    },
    abort: function (id) {
      var controller = this.controllers.get(id);
      if (controller) controller.abort();
    },
  };

  // The spoken game: one text at a time, at most three waiting (the oldest dropped).
  Module.lumapipSpeech = {
    waiting: [],
    speaking: false,
    say: function (text, language) {
      if (!('speechSynthesis' in window)) return;
      this.waiting.push([text, language]);
      while (this.waiting.length > 3) this.waiting.shift();
      this.next();
    },
    next: function () {
      var speech = this;
      if (speech.speaking || speech.waiting.length === 0) return;
      var said = speech.waiting.shift();
      var utterance = new SpeechSynthesisUtterance(said[0]);
      utterance.lang = said[1];
      speech.speaking = true;
      utterance.onend = utterance.onerror = function () {
        speech.speaking = false;
        speech.next();
      };
      speechSynthesis.speak(utterance);
    },
  };

  // A phone's screen is taller than the game: the page around it takes the colours of the
  // game's own left edge, row band by row band (the bars above and below take its top and
  // bottom colours), read from a frame just drawn: at most four times a second while the
  // pictures change, from the first new picture after a still screen, and from the last one
  // before it (the page then asks for that picture to be drawn again).
  Module.lumapipEdges = {
    sampled: 0,
    shown: 0,
    bands: 48,
    owed: false,
    // After each frame: whether the next frame should be drawn in full for a fresh picture.
    follow: function (showed, redrawn) {
      if (!showed) return this.owed;
      var now = performance.now();
      var afterStill = now - this.shown > 100;
      this.shown = now;
      if (!redrawn && !afterStill && now - this.sampled < 250) {
        this.owed = true;
        return false;
      }
      this.owed = false;
      this.sampled = now;
      var canvas = Module.canvas;
      var gl = canvas.getContext('webgl') || canvas.getContext('webgl2');
      if (!gl || !canvas.height) return false;
      var column = new Uint8Array(canvas.height * 4);
      gl.readPixels(0, 0, 1, canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, column);
      var box = canvas.getBoundingClientRect();
      var stops = [];
      for (var band = 0; band < this.bands; ++band) {
        // GL counts rows from the bottom.
        var row = Math.min(canvas.height - 1, Math.floor((band + 0.5) * canvas.height / this.bands));
        var at = (canvas.height - 1 - row) * 4;
        var colour = 'rgb(' + column[at] + ',' + column[at + 1] + ',' + column[at + 2] + ')';
        var from = band === 0 ? '0px' : box.top + box.height * band / this.bands + 'px';
        var to = band === this.bands - 1 ? '100%' : box.top + box.height * (band + 1) / this.bands + 'px';
        stops.push(colour + ' ' + from, colour + ' ' + to);
      }
      document.documentElement.style.background = 'linear-gradient(to bottom, ' + stops.join(', ') + ')';
      return false;
    },
  };

  // Sharing: the Web Share API where the browser has one (a phone's share sheet), else each
  // file downloaded and the text copied to the clipboard. Files are paths in the module's file
  // system, read now: the game may overwrite them for the next share.
  Module.lumapipShare = {
    share: function (files, title, text) {
      var picked = files.map(function (file) {
        return new File([FS.readFile(file.path)], file.path.split('/').pop(),
                        { type: file.type || 'application/octet-stream' });
      });
      var data = { text: text };
      if (title) data.title = title;
      if (picked.length) data.files = picked;
      var done = function (how) { console.log('lumapip: shared by ' + how); };
      var downloadAndCopy = function () {
        picked.forEach(function (file) {
          var link = document.createElement('a');
          link.href = URL.createObjectURL(file);
          link.download = file.name;
          document.body.appendChild(link);
          link.click();
          link.remove();
          setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
        });
        if (!text) return done('download');
        if (!navigator.clipboard) return done('download; this browser has no clipboard for the text');
        navigator.clipboard.writeText(text).then(function () { done('download and copy'); }, function (error) {
          done('download; the text was not copied (' + error.message + ')');
        });
      };
      if (navigator.share && (!picked.length || (navigator.canShare && navigator.canShare(data)))) {
        navigator.share(data).then(function () { done('the share sheet'); }, function (error) {
          // The player closed the sheet: nothing more to do. Anything else: the other way.
          if (error.name === 'AbortError') return done('nothing (the player closed the share sheet)');
          downloadAndCopy();
        });
      } else {
        downloadAndCopy();
      }
    },
  };

  // Reminders: the browser's notifications, once the player allows them. A browser asks the
  // player only on a tap, so the page asks at the next tap after the game first wants one.
  Module.lumapipNotify = {
    ask: function () {
      if (!('Notification' in window) || Notification.permission !== 'default' || this.asking) return;
      this.asking = true;
      document.addEventListener('pointerup', function () {
        Notification.requestPermission();
      }, { once: true });
    },
    show: function (title, text, quiet) {
      if (!('Notification' in window) || Notification.permission !== 'granted') return false;
      var options = { body: text, icon: 'icon-192.png', silent: !!quiet, tag: 'lumapip-reminder' };
      var failed = function (error) { console.warn('lumapip: the reminder was not shown: ' + error.message); };
      // A phone's browser shows notifications only through the service worker.
      if (navigator.serviceWorker && navigator.serviceWorker.controller) {
        navigator.serviceWorker.ready.then(function (registration) {
          return registration.showNotification(title, options);
        }).catch(failed);
        return true;
      }
      try {
        new Notification(title, options);
        return true;
      } catch (error) {
        failed(error);
        return false;
      }
    },
  };

  // The automation console: the same JSON answers as the desktop's, as a Promise. Commands
  // wait for the game to be up, and an answer comes once everything written by then is in
  // IndexedDB: what the command wrote (a setting, a won board) is kept when it is read.
  var consoleReady;
  var ready = new Promise(function (resolve) { consoleReady = resolve; });
  Module.lumapipConsoleReady = function () { consoleReady(); };
  if (sharedDaily) {
    ready.then(function openSharedDaily() {
      return window.lumapip.console('panels').then(function (panels) {
        if (!panels.MenuPanel || panels.SignInPanel) return setTimeout(openSharedDaily, 200);
        return window.lumapip.console('daily ' + sharedDaily[2]);
      });
    });
  }
  window.lumapip = {
    ready: ready,
    // Resolves once everything written so far is in IndexedDB.
    flushed: function () { return Module.lumapipStorage.flushed(); },
    console: function (line) {
      return ready.then(function () {
        var answer = withText(String(line), function (pointer) { return Module._lumapip_console(pointer); });
        var text = UTF8ToString(answer);
        _free(answer);
        var parsed = JSON.parse(text);
        return Module.lumapipStorage.settled().then(function () { return parsed; });
      });
    },
  };
}
