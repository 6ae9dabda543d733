// The page around the game: what the module is given before it starts (its canvas, the browser's
// store for settings), and what a child's fingers must never do to the page.
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  // The folder SDL gives the game for its files (settings, kept pictures): the browser's store.
  const storeFolder = "/libsdl";

  // No menu on a long press or a right click, no text selection, no dragging of the picture, no
  // pinch zoom, no double-tap zoom, no pull-to-refresh.
  const stop = (e) => e.preventDefault();
  for (const type of ["contextmenu", "selectstart", "dragstart", "gesturestart", "dblclick"])
    document.addEventListener(type, stop, { passive: false });
  document.addEventListener("touchmove", (e) => { if (e.cancelable) e.preventDefault(); }, { passive: false });

  let syncing = false;
  let again = false;
  let warned = false;
  // Writes what the game has just written into the browser's store; called by the game after
  // each settings write. A write asked for while one runs follows it.
  function keep() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err && !warned) {
        warned = true;
        console.warn("chillypops: the browser's store did not take the settings (" + err +
                     "); they are kept while the page is open and written again at the next change");
      }
      if (again) { again = false; keep(); }
    });
  }

  // The browser's back (a phone's back gesture, the back button) is the game's back key: the
  // page keeps one history entry of its own above itself, and each back takes it away, tells the
  // game, and puts it back, so the page is never left by it (the game opens its go-home box).
  history.pushState({ chillypops: true }, "");
  window.addEventListener("popstate", () => {
    if (window.Module && typeof Module._chilly_back_key === "function") Module._chilly_back_key();
    history.pushState({ chillypops: true }, "");
  });

  // Browsers start sound only after a touch, a click or a key: the game's sound starts at the
  // first of them (a touch's start does not count for browsers; its end does).
  const wakeSound = () => {
    const sdl = window.Module && Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== "running") sdl.audioContext.resume();
  };
  for (const type of ["touchend", "pointerup", "mousedown", "keydown"])
    document.addEventListener(type, wakeSound, { capture: true, passive: true });

  // When the game ends (its exit box's Yes), a page cannot close itself: the game's picture
  // stays, dimmed, with one big round "play again" button over it (no words: our players cannot
  // read), which starts the game again from its beginning.
  function ended() {
    document.getElementById("ended").style.display = "flex";
  }
  document.getElementById("again").addEventListener("click", () => location.reload());

  // The store's entries (IDBFS's own database of the folder), read in the order IDBFS puts them
  // back (a folder before what it holds). A store that cannot be read is met like a damaged
  // settings file: one clear message, and the game starts from its defaults.
  let stored = [];
  function readStore(mount, done) {
    const failed = (err) => {
      console.warn("chillypops: the browser's store of saved settings could not be read (" + err +
                   "); starting from the defaults");
      done([]);
    };
    IDBFS.getRemoteSet(mount, (err, remote) => {
      if (err) return failed(err);
      const paths = Object.keys(remote.entries).sort();
      if (!paths.length) return done([]);
      const entries = new Array(paths.length);
      let left = paths.length;
      let broken = false;
      try {
        const files = remote.db.transaction([IDBFS.DB_STORE_NAME], "readonly").objectStore(IDBFS.DB_STORE_NAME);
        paths.forEach((path, i) => IDBFS.loadRemoteEntry(files, path, (e, entry) => {
          if (broken) return;
          if (e) { broken = true; return failed(e); }
          entries[i] = [path, entry];
          if (--left === 0) done(entries);
        }));
      } catch (e) {
        if (!broken) { broken = true; failed(e); }
      }
    });
  }

  window.Module = {
    chillyEnded: ended,
    canvas: canvas,
    arguments: [],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    chillyKeep: keep,
    // The store is read before the game starts, so that it finds its settings (and the
    // pictures it kept) as on a desktop. It is read as soon as the module's script runs, while
    // the module itself still downloads and compiles, not after; its files are put into the
    // game's folder only once the module's memory exists (they are kept there), before main.
    preInit: [function () {
      FS.mkdir(storeFolder);
      FS.mount(IDBFS, {}, storeFolder);
      addRunDependency("chillypops-store");
      readStore(FS.lookupPath(storeFolder).node.mount, (entries) => {
        stored = entries;
        removeRunDependency("chillypops-store");
      });
    }],
    preRun: [function () {
      let problem = null;
      for (const [path, entry] of stored) {
        IDBFS.storeLocalEntry(path, entry, (err) => { if (err && !problem) problem = path + ": " + err; });
      }
      stored = [];
      // One entry that cannot be put back (a damaged store) costs that file only.
      if (problem) console.warn("chillypops: a file of the browser's store could not be read (" + problem + "); it is left out");
    }],
  };

  // Every file is kept by the offline worker after the first visit. Each visit also looks for a
  // newer build (its worker then replaces this one's files for the next visit). Both only once the
  // game's first frame is there: the worker fetches every file again, which would otherwise share
  // the network and the processor with the module's own start (and, should a start fail before
  // its first frame, a few seconds after the page has loaded).
  let offlineAsked = false;
  // The languages' packages (voices, fonts) fetched before the worker looked after the page (a
  // first visit's language) are fetched again through it, so that it keeps them too.
  const laterFetched = new Set();
  function keepFetched() {
    for (const file of laterFetched) fetch(file).catch(() => {});
  }
  function keepOffline() {
    if (offlineAsked || !("serviceWorker" in navigator) || location.protocol === "file:") return;
    offlineAsked = true;
    if (!navigator.serviceWorker.controller)
      navigator.serviceWorker.addEventListener("controllerchange", keepFetched, { once: true });
    navigator.serviceWorker.register("sw.js")
      .then((registration) => registration.update())
      .catch((err) => console.warn("chillypops: the game will need the network next time (" + err + ")"));
  }

  // The recorded voices of a language but English are a package of their own (voices-CODE.js
  // and .data), fetched for the language the game speaks: once its first frame is there, and at
  // once for a language chosen later. Until they are in, those voices are said in English.
  let firstShown = false;
  const voicesWanted = [];
  const voicesAsked = new Set();
  let voicesComing = 0;
  function fetchVoices(code) {
    if (voicesAsked.has(code)) return;
    voicesAsked.add(code);
    ++voicesComing;
    const script = document.createElement("script");
    script.src = "voices-" + code + ".js";
    laterFetched.add("voices-" + code + ".js").add("voices-" + code + ".data");
    script.async = true;
    script.onerror = () => {
      --voicesComing;
      console.warn("chillypops: the voices of '" + code + "' could not be fetched; they are said in English");
    };
    document.body.appendChild(script);
  }
  Module.chillyVoices = (code) => { if (firstShown) fetchVoices(code); else voicesWanted.push(code); };

  // The font of a script Quicksand lacks (Arabic, Chinese, Devanagari, Cyrillic) is a package of
  // the language that needs it (fonts-CODE.js and .data; the list is put in by make-page.sh),
  // fetched at once when the game starts speaking it, before its first frame if need be: the
  // game waits for it rather than draw letters it has not got. Answers the game
  // (platform/compat/PageLetters.h): 0 there (or none needed), 1 coming, 2 not to be had.
  const fontPackages = "@FONTS@".split(" ").filter((code) => code && code[0] !== "@");
  const fontsIn = new Set();
  const fontsMissing = new Set();
  const fontsAsked = new Set();
  const fontsLoading = new Set(); // its script ran: its files are in once the run dependencies are gone
  function fontsDone() {
    if (typeof Module._chilly_fonts_in === "function") Module._chilly_fonts_in();
  }
  Module.chillyFonts = (code) => {
    if (!fontPackages.includes(code) || fontsIn.has(code)) return 0;
    if (fontsMissing.has(code)) return 2;
    if (fontsAsked.has(code)) return 1;
    fontsAsked.add(code);
    const script = document.createElement("script");
    script.src = "fonts-" + code + ".js";
    laterFetched.add("fonts-" + code + ".js").add("fonts-" + code + ".data");
    script.async = true;
    script.onload = () => fontsLoading.add(code);
    script.onerror = () => {
      fontsMissing.add(code);
      console.warn("chillypops: the letters of '" + code + "' could not be fetched; the texts stay in the language before");
      setTimeout(fontsDone, 0);
    };
    document.body.appendChild(script);
    return 1;
  };

  // A package's files are in once its run dependencies are gone: the game looks for its voices
  // and its fonts again.
  Module.monitorRunDependencies = (left) => {
    if (left !== 0) return;
    if (fontsLoading.size > 0) {
      for (const code of fontsLoading) fontsIn.add(code);
      fontsLoading.clear();
      fontsDone();
    }
    if (voicesComing > 0 && firstShown && typeof Module._chilly_voices_in === "function") {
      voicesComing = 0;
      Module._chilly_voices_in();
    }
  };

  Module.chillyFirstFrame = () => {
    firstShown = true;
    keepOffline();
    for (const code of voicesWanted.splice(0)) fetchVoices(code);
  };
  window.addEventListener("load", () => setTimeout(keepOffline, 5000));
})();
