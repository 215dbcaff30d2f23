// The page around the game: its options from the address, the content
// package's progress, the store in IndexedDB, audio held until the first
// gesture and paused while the tab is hidden, full screen on request.
"use strict";

(function () {
  const statusEl = document.getElementById("status");
  const fill = document.getElementById("fill");
  const loading = document.getElementById("loading");
  const canvas = document.getElementById("canvas");
  const storeRoot = "/home/web_user/.local/share";

  // ?scene=Parking%20Mode%20city&replay=/replays/parking_level0.txt&seed=3 is
  // the command line --scene ... --replay ... --seed 3; a key without a value
  // is a switch (?demo).
  const args = [];
  for (const [k, v] of new URLSearchParams(location.search)) {
    if (!/^[a-z][a-z-]*$/.test(k) || k === "nosw") continue;
    args.push("--" + k);
    if (v !== "") args.push(v);
  }

  // Every audio context the game makes, to resume and suspend them. Making
  // one takes a while: one is made now, while the game downloads, and handed
  // to the game if it asks for its rate.
  const contexts = [];
  let early = null;
  for (const name of ["AudioContext", "webkitAudioContext"]) {
    const Base = window[name];
    if (!Base) continue;
    window[name] = class extends Base {
      constructor(options) {
        if (early instanceof Base && (!options || !options.sampleRate || options.sampleRate === early.sampleRate)) {
          const c = early;
          early = null;
          contexts.push(c);
          return c;
        }
        super(options);
        contexts.push(this);
      }
    };
    if (!early) try { early = new Base(); } catch (e) { early = null; }
  }
  // Not taken by the game's first frame (it asked for another rate, or runs silent): not kept.
  const dropEarlyAudio = () => { if (early) early.close(); early = null; };
  const resumeAudio = () => { if (!document.hidden) for (const c of contexts) if (c.state === "suspended") c.resume(); };
  for (const ev of ["pointerdown", "touchend", "keydown"]) window.addEventListener(ev, resumeAudio, { capture: true });
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) for (const c of contexts) c.suspend();
    else resumeAudio();
  });

  // The tilt controls read the device's orientation. Where the browser asks
  // the player first (iOS), only a touch may ask: the first one after a tilt
  // control has read the tilt. Refused, the device reads as lying flat.
  let orientationAsked = false;
  const askForOrientation = () => {
    const D = window.DeviceOrientationEvent;
    if (orientationAsked || !Module.motorpoolTiltWanted || !D || typeof D.requestPermission !== "function") return;
    orientationAsked = true;
    D.requestPermission().then(
      (answer) => { if (answer !== "granted") console.warn("tilt: the device's orientation was refused; tilting steers nothing"); },
      (e) => { orientationAsked = false; console.warn("tilt: " + e); });
  };
  for (const ev of ["touchend", "click"]) window.addEventListener(ev, askForOrientation, { capture: true });

  // A flush writes the store's files in memory; this copies them to IndexedDB.
  // Flushes that come during a copy are folded into one more copy after it. A
  // copy that fails (SQLite removed its journal while it ran) is tried again.
  let syncing = false, again = false, failures = 0;
  function persistStore() {
    if (syncing) { again = true; return; }
    syncing = true;
    window.motorpoolStoreIdle = false;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) {
        if (++failures <= 5) { setTimeout(persistStore, 50 * failures); return; }
        console.warn("store: could not write to IndexedDB: " + err);
      } else {
        window.motorpoolPersisted = (window.motorpoolPersisted || 0) + 1;
      }
      failures = 0;
      window.motorpoolStoreIdle = !again;
      if (again) { again = false; persistStore(); }
    });
  }

  // A tab that goes away copies once more what the last flush wrote.
  window.addEventListener("pagehide", () => { if (Module.calledRun) persistStore(); });

  function setProgress(text) {
    const m = text.match(/\((\d+(\.\d+)?)\/(\d+)\)/);
    if (m) {
      fill.style.width = (100 * Number(m[1]) / Number(m[3])).toFixed(1) + "%";
      statusEl.textContent = "Loading " + (Number(m[1]) / 1048576).toFixed(1) + " of " +
        (Number(m[3]) / 1048576).toFixed(1) + " MB";
    } else if (text) {
      statusEl.textContent = text;
    }
  }

  window.Module = {
    arguments: args,
    canvas,
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    persistStore,
    setStatus: (t) => {
      if (t === "") { fill.style.width = "100%"; statusEl.textContent = "Starting"; return; }
      setProgress(t);
    },
    preRun: [() => {
      const FS = Module.FS;
      FS.mkdirTree(storeRoot);
      FS.mount(Module.IDBFS, {}, storeRoot);
      Module.addRunDependency("store");
      // One running copy per store: a second tab waits until the first closes.
      const load = () => FS.syncfs(true, (err) => {
        if (err) console.warn("store: could not read IndexedDB: " + err);
        Module.removeRunDependency("store");
      });
      if (navigator.locks) {
        navigator.locks.request("motorpool-store", { ifAvailable: true }, (lock) => {
          if (lock) { load(); return new Promise(() => {}); }
          statusEl.textContent = "motorpool is open in another tab; it starts here when that one closes";
          return navigator.locks.request("motorpool-store", () => { load(); return new Promise(() => {}); });
        });
      } else {
        load();
      }
    }],
    onRuntimeInitialized: () => {},
  };

  // Where a widget (named as a replay names it) is on the page, in CSS pixels,
  // or null: for driving the game from outside, as the browser test does.
  window.motorpoolWidget = (target) => {
    const a = Module.ccall("motorpool_widget", "string", ["string"], [target]).split(" ").map(Number);
    if (a.length !== 4) return null;
    const r = canvas.getBoundingClientRect();
    return { x: r.left + a[0] * r.width / a[2], y: r.top + (a[3] - a[1]) * r.height / a[3] };
  };

  // The game's first frame, drawn, takes the loading screen away.
  Module.firstFrame = () => { loading.classList.add("done"); dropEarlyAudio(); };

  canvas.addEventListener("webglcontextlost", (e) => {
    e.preventDefault();
    statusEl.textContent = "The graphics context was lost; reload the page";
    loading.classList.remove("done");
  });

  // Full screen on request: on a touch screen the first touch asks for it; with
  // a mouse, a button that gives way to the game after a few seconds.
  const fsButton = document.getElementById("fullscreen");
  const standalone = matchMedia("(display-mode: fullscreen), (display-mode: standalone)").matches;
  const goFullScreen = () => document.documentElement.requestFullscreen().catch(() => {});
  if (document.fullscreenEnabled && !standalone) {
    if (matchMedia("(pointer: coarse)").matches) {
      window.addEventListener("touchend", goFullScreen, { once: true });
    } else {
      fsButton.hidden = false;
      fsButton.addEventListener("click", goFullScreen);
      setTimeout(() => { fsButton.hidden = true; }, 6000);
      document.addEventListener("fullscreenchange", () => { fsButton.hidden = true; });
    }
  }

  if ("serviceWorker" in navigator && location.protocol !== "file:" && !new URLSearchParams(location.search).has("nosw"))
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("service worker: " + e));
})();
