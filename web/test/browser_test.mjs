// The browser build end to end, in Debian's chromium (software WebGL 2) on
// phone-sized viewports with touch, against web/serve.mjs on 127.0.0.1.
//   node --test web/test/browser_test.mjs
// MP_WEB_SITE: the built site (default build-web/site); MP_DESKTOP_EXE: the
// desktop game, for the picture comparison (default build/app/motorpool);
// MP_WEB_SHOTS: where the screenshots go (default build-web/screens).
// Exits 77 (skipped) when the site or chromium is not there.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { createServer } from "../serve.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = path.resolve(process.env.MP_WEB_SITE || path.join(repo, "build-web/site"));
const desktopExe = path.resolve(process.env.MP_DESKTOP_EXE || path.join(repo, "build/app/motorpool"));
const shots = path.resolve(process.env.MP_WEB_SHOTS || path.join(repo, "build-web/screens"));
const chromiumPath = process.env.MP_CHROMIUM || "/usr/bin/chromium";

const missing = [path.join(site, "motorpool.wasm"), chromiumPath, path.join(repo, "web/node_modules/playwright-core")]
  .filter((f) => !fs.existsSync(f));
if (missing.length) {
  console.log(`browser test skipped: not found: ${missing.join(", ")} (scripts/build-web builds the site)`);
  process.exit(77);
}
const { chromium } = await import("playwright-core");

const level = "Parking Mode city";
const replay = "/replays/parking_level0.txt";
const storeDir = "/home/web_user/.local/share/motorpool";
const portrait = { width: 390, height: 844 }, landscape = { width: 844, height: 390 };

let server, base, browser;

before(async () => {
  server = createServer(site);
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required"],
  });
  fs.mkdirSync(shots, { recursive: true });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A phone: touch, mobile viewport, one device pixel per CSS pixel (software GL is slow enough).
async function phone(viewport) {
  const context = await browser.newContext({ viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
  await context.addInitScript(() => {
    window.base64Of = (bytes) => {
      let s = "";
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
  });
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("page error: " + e.message));
  return { context, page, lines };
}

function address(options) {
  const q = new URLSearchParams({ nosw: "" });
  for (const [k, v] of Object.entries(options)) q.set(k, v);
  return base + "?" + q.toString().replace(/=(&|$)/g, "$1");
}

// Waits for a console line equal to `line` (from `from` on), failing with what was logged.
async function seen(p, line, timeout, from = 0) {
  const end = Date.now() + timeout;
  for (;;) {
    const at = p.lines.indexOf(line, from);
    if (at >= 0) return at;
    // A crash, or the run's end before the line came.
    const error = p.lines.slice(from).find((l) => l.startsWith("page error") || l.startsWith("Aborted") ||
      (l.startsWith("web: exit ") && l !== line));
    if (error) assert.fail(`${error}\nlog:\n${p.lines.slice(-30).join("\n")}`);
    if (Date.now() > end) assert.fail(`"${line}" not logged in ${timeout / 1000} s; log:\n${p.lines.slice(-30).join("\n")}`);
    await p.page.waitForTimeout(100);
  }
}

// The store's files as the page holds them, written to a folder; values read back with SQLite.
async function storeValues(page, keys) {
  const files = await page.evaluate((dir) => {
    const FS = window.Module.FS, out = {};
    for (const name of FS.readdir(dir)) {
      if (name.startsWith(".") || name.endsWith("-shm")) continue;
      if (FS.isDir(FS.stat(dir + "/" + name).mode)) continue;  // the best runs' ghosts beside the store
      out[name] = window.base64Of(FS.readFile(dir + "/" + name));
    }
    return out;
  }, storeDir);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "mp-web-store-"));
  try {
    for (const [name, b64] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), Buffer.from(b64, "base64"));
    assert.ok(files["prefs.db"], `no prefs.db in the page's store (${Object.keys(files).join(", ")})`);
    return readStore(path.join(dir, "prefs.db"), keys);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Values in a store file (0 for a key not there), read with Python's SQLite.
function readStore(file, keys) {
  const out = execFileSync("python3", ["-c",
    "import json,sqlite3,sys; c=sqlite3.connect(sys.argv[1]); g=lambda k: (c.execute('select value from prefs where key=?',(k,)).fetchone() or (0,))[0]; print(json.dumps({k: g(k) for k in sys.argv[2:]}))",
    file, ...keys]).toString();
  return JSON.parse(out);
}

async function coinsInStore(page) {
  return (await storeValues(page, ["coins"])).coins;
}

// Two PNG files compared in the browser's own decoder: the mean difference per
// channel (0..255) and the share of pixels off by more than 64 in any channel.
async function compare(page, a, b) {
  return page.evaluate(async ([a, b]) => {
    const decode = async (b64) => {
      const bmp = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: "image/png" }));
      const c = new OffscreenCanvas(bmp.width, bmp.height).getContext("2d");
      c.drawImage(bmp, 0, 0);
      return c.getImageData(0, 0, bmp.width, bmp.height);
    };
    const [x, y] = [await decode(a), await decode(b)];
    if (x.width !== y.width || x.height !== y.height) return { size: `${x.width}x${x.height} vs ${y.width}x${y.height}` };
    let sum = 0, off = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; ++k) {
        const d = Math.abs(x.data[i + k] - y.data[i + k]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > 64) ++off;
    }
    const n = x.width * x.height;
    return { mean: sum / (3 * n), off: off / n };
  }, [a.toString("base64"), b.toString("base64")]);
}

// The centre of the bright green pixels in the lowest fifth of a screenshot (the throttle pedal).
async function greenAtTheBottom(page, png) {
  return page.evaluate(async (b64) => {
    const bmp = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: "image/png" }));
    const c = new OffscreenCanvas(bmp.width, bmp.height).getContext("2d");
    c.drawImage(bmp, 0, 0);
    const top = Math.floor(bmp.height * 0.8), img = c.getImageData(0, top, bmp.width, bmp.height - top);
    let n = 0, sx = 0, sy = 0;
    for (let y = 0; y < img.height; ++y)
      for (let x = 0; x < img.width; ++x) {
        const i = 4 * (y * img.width + x), [r, g, b] = [img.data[i], img.data[i + 1], img.data[i + 2]];
        if (g > 150 && g > r + 40 && g > b + 40) { ++n; sx += x; sy += y; }
      }
    return n > 100 ? { x: Math.round(sx / n), y: top + Math.round(sy / n) } : null;
  }, png.toString("base64"));
}

// Where a widget (named as a replay names it) is on the page, waited for.
async function widget(p, target, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const at = await p.page.evaluate((t) => window.motorpoolWidget(t), target);
    if (at) return at;
    if (Date.now() > end) {
      const shot = path.join(shots, "not-on-screen.png");
      await p.page.screenshot({ path: shot });
      assert.fail(`"${target}" not on screen in ${timeout / 1000} s (the screen: ${shot}); log:\n${p.lines.slice(-20).join("\n")}`);
    }
    await p.page.waitForTimeout(200);
  }
}

// A finger's tap on a widget.
async function tap(p, target) {
  const at = await widget(p, target);
  await p.page.touchscreen.tap(at.x, at.y);
}

// Whether `next` has come: a line logged ("web: scene ...") since `from`, a
// widget on screen, or ("gone: ...") a widget no longer on screen.
async function arrived(p, next, from) {
  if (next.startsWith("web: ")) return p.lines.indexOf(next, from) >= 0;
  const gone = next.startsWith("gone: ");
  const there = await p.page.evaluate((t) => !!window.motorpoolWidget(t), gone ? next.slice(6) : next);
  return there !== gone;
}

// Taps on a widget until what it leads to comes (see arrived). A menu that is
// still coming in takes no taps; a player taps again, as this does, a few
// times at most.
async function tapTo(p, target, next) {
  const from = p.lines.length;
  for (let i = 0; i < 4; ++i) {
    await tap(p, target);
    const end = Date.now() + 4000;
    while (Date.now() < end) {
      if (await arrived(p, next, from)) return;
      await p.page.waitForTimeout(200);
    }
  }
  const shot = path.join(shots, "tap-led-nowhere.png");
  await p.page.screenshot({ path: shot });
  assert.fail(`a tap on "${target}" never led to "${next}" (the screen: ${shot}); log:\n${p.lines.slice(-20).join("\n")}`);
}

// The desktop game headless with these arguments and a store of its own; its standard output.
function desktop(tmp, args) {
  return execFileSync(desktopExe, ["--headless", "--prefs", path.join(tmp, "prefs.db"), ...args],
    { stdio: ["ignore", "pipe", "inherit"] }).toString();
}

// A file the page wrote (a screenshot) out of its memory file system.
async function pageFile(page, file) {
  return Buffer.from(await page.evaluate((f) => window.base64Of(window.Module.FS.readFile(f)), file), "base64");
}

// Fingers held down through CDP (several at once): hold(p, [{x, y}, ...]) puts
// them down, move(p, [...]) moves them, lift(p) takes them all away.
async function fingers(p) {
  p.cdp ??= await p.context.newCDPSession(p.page);
  return p.cdp;
}
async function hold(p, points) {
  await (await fingers(p)).send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points.map((q, i) => ({ ...q, id: i + 1 })) });
}
async function move(p, points) {
  await (await fingers(p)).send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: points.map((q, i) => ({ ...q, id: i + 1 })) });
}
async function lift(p) {
  await (await fingers(p)).send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

// A screenshot once the picture holds still (two in a row differ by less than
// 1.5 per channel), and how much those two differed.
async function still(p, timeout = 20000) {
  const end = Date.now() + timeout;
  let last = await p.page.screenshot();
  for (;;) {
    await p.page.waitForTimeout(600);
    const now = await p.page.screenshot();
    const d = await compare(p.page, last, now);
    if (d.mean < 1.5) return { png: now, idle: d.mean };
    if (Date.now() > end) assert.fail(`the picture does not settle (mean change ${d.mean.toFixed(2)})`);
    last = now;
  }
}

// The bus level from its start again: from the panel a crash or a win shows
// (a rolling bus may still hit something), or through the pause.
async function restart(p) {
  const panels = ["Canvas/Lose Panel/Restart", "Canvas/Win Panel/Restart", "Canvas/Paused Panel/Restart"];
  for (let i = 0; i < 4; ++i) {
    const shown = await p.page.evaluate((ts) => ts.find((t) => window.motorpoolWidget(t)), panels);
    if (shown) {
      await tapTo(p, shown, "gone: " + shown);
      return;
    }
    await tap(p, "Canvas/Pause Button");
    await p.page.waitForTimeout(1500);
  }
  assert.fail(`no restart on screen; log:\n${p.lines.slice(-20).join("\n")}`);
}

// The picture changes by far more while `drive` holds fingers down for 3 s
// than it does at rest: what is driven moves.
async function drives(p, what, drive) {
  const rest = await still(p);
  await drive();
  await p.page.waitForTimeout(3000);
  const moving = await p.page.screenshot();
  await lift(p);
  const d = await compare(p.page, rest.png, moving);
  assert.ok(d.mean > 4 * Math.max(rest.idle, 1), `${what}: the picture changes as it drives (${d.mean.toFixed(2)} vs ${rest.idle.toFixed(2)} at rest)`);
  return moving;
}

test("the page loads, shows the start scene and takes its loading screen away", async () => {
  const p = await phone(portrait);
  try {
    await p.page.goto(address({}));
    await seen(p, "web: scene Start", 60000);
    await seen(p, "web: first frame", 60000);
    await p.page.waitForTimeout(1500);
    assert.equal(await p.page.locator("#loading").isVisible(), false);
    assert.equal(await p.page.evaluate(() => crossOriginIsolated), true, "served isolated, so threads run");
    await p.page.screenshot({ path: path.join(shots, "start-portrait.png") });
  } finally {
    await p.context.close();
  }
});

test("a replay wins the first bus level, and its coins survive a reload", async () => {
  // A small canvas: the replay's frames are fixed, only the wall time depends on the pixels.
  const p = await phone({ width: 320, height: 240 });
  try {
    await p.page.goto(address({ scene: level, replay, until: "Game Win", seconds: "30" }));
    await seen(p, "Game Win", 240000);
    await seen(p, "web: exit 0", 30000);
    assert.ok(!p.lines.includes("Fail"), "parked without touching a cone");
    // Every flush has asked for its copy to IndexedDB by the exit line: wait until they are done.
    await p.page.waitForFunction(() => window.motorpoolPersisted > 0 && window.motorpoolStoreIdle, null, { timeout: 30000 });
    const before = await coinsInStore(p.page);
    assert.ok(before >= 200, `a win pays 200 or more, the store holds ${before}`);

    const from = p.lines.length;
    await p.page.goto(address({}));
    await seen(p, "web: scene Start", 60000, from);
    assert.equal(await coinsInStore(p.page), before, "the coins as they were before the reload");
  } finally {
    await p.context.close();
  }
});

test("a touch on the pedal drives the bus on a phone held upright", async () => {
  const p = await phone(portrait);
  try {
    await p.page.goto(address({ scene: level }));
    await seen(p, "web: first frame", 60000);
    await p.page.waitForTimeout(4000);
    const still1 = await p.page.screenshot();
    await p.page.waitForTimeout(1500);
    const still2 = await p.page.screenshot();
    // The throttle pedal: the green one at the bottom, found in the picture.
    const pedal = await greenAtTheBottom(p.page, still2);
    assert.ok(pedal, "a green pedal at the bottom of the screen");
    const cdp = await p.context.newCDPSession(p.page);
    const at = [{ x: pedal.x, y: pedal.y, id: 1 }];
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: at });
    await p.page.waitForTimeout(4000);
    const driving = await p.page.screenshot({ path: path.join(shots, "bus-level-portrait-driving.png") });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    const idle = await compare(p.page, still1, still2);
    const moved = await compare(p.page, still2, driving);
    assert.ok(idle.mean < 2, `nothing moves untouched (mean difference ${idle.mean})`);
    assert.ok(moved.mean > 4 * Math.max(idle.mean, 1), `the picture changes as the bus drives (${moved.mean} vs ${idle.mean})`);
  } finally {
    await p.context.close();
  }
});

test("by touch alone a phone held upright goes from the start screen to the first bus level, where every control type drives",
  async () => {
  const p = await phone(portrait);
  try {
    await p.page.goto(address({}));
    await seen(p, "web: scene Start", 60000);
    await tapTo(p, "Canvas/Bus game Button", "web: scene MainManu");
    await tapTo(p, "Canvas/Main Panel/Side/Actions/Play", "Canvas/Mode Panel/Modes/City Parking");
    await tapTo(p, "Canvas/Mode Panel/Modes/City Parking", "LevelManager.buttons[0]");
    await tapTo(p, "LevelManager.buttons[0]", "web: scene Parking Mode city");
    const gas = "Canvas/Controls/Pedal Controls/Gas Pedal";
    // Each control type chosen by its button, the level restarted, and driven
    // the way that type drives: the pedal, with the wheel turned by a second
    // finger, or the stick pushed forward.
    // [type, what its choice shows, how it drives]
    const types = [
      ["ARROWS", "Canvas/Controls/Arrow Controls/Steer Left", async () => hold(p, [await widget(p, gas)])],
      ["TILT", "MobileControls.gyroHint", async () => hold(p, [await widget(p, gas)])],
      ["WHEEL", "Canvas/Controls/Wheel Controls/Steering Wheel", async () => {
        const pedal = await widget(p, gas), wheel = await widget(p, "Canvas/Controls/Wheel Controls/Steering Wheel");
        const rim = { x: wheel.x, y: wheel.y - 40 };
        await hold(p, [pedal, rim]);
        for (let a = 1; a <= 6; ++a) {
          await move(p, [pedal, { x: wheel.x + 40 * Math.sin(a * 0.25), y: wheel.y - 40 * Math.cos(a * 0.25) }]);
          await p.page.waitForTimeout(100);
        }
      }],
      ["STICK", "Canvas/Controls/Joystick Controls/Stick", async () => {
        const stick = await widget(p, "Canvas/Controls/Joystick Controls/Stick");
        await hold(p, [stick]);
        for (let dy = 20; dy <= 80; dy += 20) {
          await move(p, [{ x: stick.x, y: stick.y - dy }]);
          await p.page.waitForTimeout(100);
        }
      }],
    ];
    for (const [i, [type, shows, drive]] of types.entries()) {
      if (i > 0) await restart(p);
      await tapTo(p, `Canvas/${type} Button`, shows);
      const shot = await drives(p, `the bus on ${type}`, drive);
      fs.writeFileSync(path.join(shots, `bus-level-portrait-${type.toLowerCase()}.png`), shot);
    }
  } finally {
    await p.context.close();
  }
});

test("by touch alone a phone on its side goes from the start screen through the truck menu to a truck level, where the throttle drives",
  async () => {
  const p = await phone(landscape);
  try {
    await p.page.goto(address({}));
    await seen(p, "web: scene Start", 60000);
    await tapTo(p, "Canvas/Truck game Button", "web: scene Truck Menu");
    fs.writeFileSync(path.join(shots, "truck-menu-landscape.png"), await p.page.screenshot());
    await tap(p, "Canvas/Level Select/Controls/Choices/Control ARROWS");
    await tapTo(p, "Canvas/Level Select/Levels/Level 0", "Canvas/Car Select/Actions/Drive");
    await tapTo(p, "Canvas/Car Select/Actions/Drive", "web: scene MainLevel");
    const shot = await drives(p, "the truck", async () => hold(p, [await widget(p, "Canvas/Touch Controls/Throttle")]));
    fs.writeFileSync(path.join(shots, "truck-level-landscape-driving.png"), shot);
  } finally {
    await p.context.close();
  }
});

test("on the tilt control the device's orientation steers the bus as the same tilt does on the desktop, asked for at a touch",
  { skip: !fs.existsSync(desktopExe) && `no desktop build at ${desktopExe}` }, async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mp-web-tilt-"));
  const p = await phone(portrait);
  try {
    // The desktop: the same run straight, and with the tilt a device whose
    // right side is 40 degrees down reads (past full lock, so both steer alike).
    const gamma = 40, g = [Math.sin(gamma * Math.PI / 180), 0, -Math.cos(gamma * Math.PI / 180)];
    const replayFile = path.join(repo, "tests/e2e/replays/bus_tilt_drive.txt");
    const tilted = path.join(tmp, "tilted.txt");
    fs.writeFileSync(tilted, fs.readFileSync(replayFile, "utf8") + `0 tilt ${g.join(" ")}\n`);
    const run = (file, shot) => desktop(tmp, ["--window", `${portrait.width}x${portrait.height}`, "--scene", level,
      "--replay", file, "--seconds", "3.5", "--screenshot", `3.5:${path.join(tmp, shot)}`]);
    const straightLog = run(replayFile, "straight.png"), tiltedLog = run(tilted, "tilted.png");
    assert.ok(!straightLog.includes("Fail") && tiltedLog.includes("Fail"), "on the desktop the tilted bus runs into a parked car");

    // The browser: the device's orientation from the browser's own sensor override, before the page opens.
    await p.context.addInitScript(() => {
      window.permissionAsked = 0;
      const D = window.DeviceOrientationEvent;
      const ask = D.requestPermission ? D.requestPermission.bind(D) : async () => "granted";
      D.requestPermission = () => { ++window.permissionAsked; return ask(); };
    });
    const cdp = await p.context.newCDPSession(p.page);
    await cdp.send("DeviceOrientation.setDeviceOrientationOverride", { alpha: 0, beta: 0, gamma });
    await p.page.goto(address({ scene: level, replay: "/replays/bus_tilt_drive.txt", seconds: "3.5", screenshot: "3.5:/tmp/tilt.png" }));
    await seen(p, "web: exit 0", 240000);
    assert.ok(p.lines.includes("Fail"), "the tilt steered the bus into the parked car");
    const web = await pageFile(p.page, "/tmp/tilt.png");
    fs.writeFileSync(path.join(shots, "bus-level-portrait-tilted-web.png"), web);
    const same = await compare(p.page, web, fs.readFileSync(path.join(tmp, "tilted.png")));
    const straight = await compare(p.page, web, fs.readFileSync(path.join(tmp, "straight.png")));
    console.log(`tilted picture against the desktop's: mean ${same.mean.toFixed(2)}, ${(100 * same.off).toFixed(2)}% far off; against the straight run: mean ${straight.mean.toFixed(2)}`);
    assert.ok(same.mean < 6 && same.off < 0.03, `the tilted run's picture differs from the desktop's: ${JSON.stringify(same)}`);
    assert.ok(straight.mean > 3 * Math.max(same.mean, 2), `the picture is the straight run's: ${JSON.stringify(straight)}`);

    // No touch, no prompt; the first touch after the tilt control read the tilt asks, once.
    assert.equal(await p.page.evaluate(() => window.permissionAsked), 0);
    await p.page.touchscreen.tap(20, 400);
    await p.page.touchscreen.tap(20, 400);
    assert.equal(await p.page.evaluate(() => window.permissionAsked), 1);
  } finally {
    await p.context.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

test("a touch-only replay drives a truck route from the splash over the finish line, to the desktop's time and picture",
  { skip: !fs.existsSync(desktopExe) && `no desktop build at ${desktopExe}` }, async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mp-web-truck-"));
  const p = await phone(landscape);
  try {
    // Headless on both sides: every frame stepped, only the screenshot drawn.
    const run = ["--scene", "Splash", "--seconds", "32"];
    desktop(tmp, [...run, "--replay", path.join(repo, "tests/e2e/replays/truck_touch_route0.txt"),
      "--screenshot", `31:${path.join(tmp, "finish.png")}`]);
    const keys = ["First0", "Minutes0", "Seconds0", "Coins", "Controll", "TruckID"];
    const want = readStore(path.join(tmp, "prefs.db"), keys);
    assert.equal(want.First0, 3, "the desktop's run finishes the route");

    await p.page.goto(address({ headless: "", scene: "Splash", seconds: "32", replay: "/replays/truck_touch_route0.txt",
      screenshot: "31:/tmp/finish.png" }));
    await seen(p, "web: exit 0", 120000);
    for (const scene of ["Truck Menu", "MainLevel"]) assert.ok(p.lines.includes(`web: scene ${scene}`), `came to ${scene}`);
    await p.page.waitForFunction(() => window.motorpoolPersisted > 0 && window.motorpoolStoreIdle, null, { timeout: 30000 });
    assert.deepEqual(await storeValues(p.page, keys), want, "the finish, its time and its award as on the desktop");
    const web = await pageFile(p.page, "/tmp/finish.png");
    fs.writeFileSync(path.join(shots, "truck-level-finish-web.png"), web);
    const d = await compare(p.page, web, fs.readFileSync(path.join(tmp, "finish.png")));
    console.log(`truck finish picture against the desktop's: mean ${d.mean.toFixed(2)}, ${(100 * d.off).toFixed(2)}% far off`);
    assert.ok(d.mean < 6 && d.off < 0.03, `the finish pictures differ: ${JSON.stringify(d)}`);
  } finally {
    await p.context.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

test("the first level's frame matches the desktop build's within a tolerance", { skip: !fs.existsSync(desktopExe) && `no desktop build at ${desktopExe}` }, async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mp-web-shot-"));
  const p = await phone({ width: 1280, height: 720 });
  try {
    const desktopShot = path.join(tmp, "desktop.png");
    execFileSync(desktopExe, ["--headless", "--scene", level, "--replay", path.join(repo, "tests/e2e/replays/parking_level0.txt"),
      "--seconds", "1.5", "--screenshot", `1.5:${desktopShot}`, "--prefs", path.join(tmp, "prefs.db")], { stdio: ["ignore", "ignore", "inherit"] });
    await p.page.goto(address({ scene: level, replay, seconds: "1.5", screenshot: "1.5:/tmp/web.png" }));
    await seen(p, "web: exit 0", 240000);
    const web = Buffer.from(await p.page.evaluate(() => window.base64Of(window.Module.FS.readFile("/tmp/web.png"))), "base64");
    fs.writeFileSync(path.join(shots, "level-1280x720-web.png"), web);
    fs.copyFileSync(desktopShot, path.join(shots, "level-1280x720-desktop.png"));
    const d = await compare(p.page, web, fs.readFileSync(desktopShot));
    assert.equal(d.size, undefined, `the same size (${d.size})`);
    console.log(`picture difference: mean ${d.mean.toFixed(2)} per channel, ${(100 * d.off).toFixed(2)}% of pixels far off`);
    assert.ok(d.mean < 6 && d.off < 0.03, `web and desktop frames differ: mean ${d.mean}, ${d.off} of pixels far off`);
  } finally {
    await p.context.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

test("after one visit the game starts offline from the service worker, isolated, with its manifest", async () => {
  const p = await phone(portrait);
  try {
    await p.page.goto(base);
    await seen(p, "web: scene Start", 60000);
    const manifest = await p.page.evaluate(async () => {
      const m = await (await fetch(document.querySelector("link[rel=manifest]").href)).json();
      await navigator.serviceWorker.ready;
      return m;
    });
    assert.equal(manifest.display, "fullscreen");
    assert.ok(manifest.icons.length > 0 && manifest.start_url);
    await p.context.setOffline(true);
    const from = p.lines.length;
    await p.page.goto(base + "?scene=MainManu");
    await seen(p, "web: scene MainManu", 60000, from);
    await seen(p, "web: first frame", 60000, from);
    assert.equal(await p.page.evaluate(() => crossOriginIsolated), true, "the cached page keeps its threads");
  } finally {
    await p.context.close();
  }
});
