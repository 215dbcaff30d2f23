// The browser build against the desktop build on the same machine, in one run:
//   - download size: the wasm, the content package and the scripts, gzip-compressed
//     as web/serve.mjs sends them (goal: under 20 MiB);
//   - start to first frame: Chromium from navigation to the start scene's first
//     frame drawn (the page's "web: first frame", told once the frame is
//     finished), against the desktop game's whole process (start, first frame,
//     exit) in a window of the same size on Xvfb (goal: within 3 times);
//   - steady frame: the first bus level under its replay at 1280 x 720, the
//     browser's frame interval against the desktop's frame time (goal: within
//     2 times on the same software GL);
//   - peak memory of the page: the wasm heap (it only grows) and the JS heap.
// The desktop draws through Mesa's llvmpipe. The browser is measured twice:
// headless on SwiftShader (what the browser test uses), and with a window on
// the same Xvfb display drawing through ANGLE on OpenGL, that is on the same
// llvmpipe as the desktop (checked by the renderer's name; the rows are left
// out, with a line on standard error, where it is another).
// Each timing is the median of --runs runs. Prints one JSON object per figure
// (bench/README.md); progress goes to standard error.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { execFileSync, spawn } from "node:child_process";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const argv = process.argv.slice(2);
const opt = (name, dflt) => { const i = argv.indexOf(name); return i >= 0 ? argv[i + 1] : dflt; };
const build = path.resolve(opt("--build", path.join(root, "build")));
const runs = Number(opt("--runs", "3"));
const site = path.join(root, "build-web/site");
const desktop = path.join(build, "app/motorpool");
const chromiumPath = process.env.MP_CHROMIUM || "/usr/bin/chromium";
const playwright = path.join(root, "web/node_modules/playwright-core/index.mjs");
const log = (m) => process.stderr.write(`web_bench: ${m}\n`);
const row = (r) => console.log(JSON.stringify(r));

for (const f of [path.join(site, "motorpool.wasm"), chromiumPath, playwright, desktop]) {
  if (!fs.existsSync(f)) { log(`skipped: no ${f} (scripts/build-web, scripts/build)`); process.exit(0); }
}
const { chromium } = await import(playwright);
const { createServer } = await import(path.join(root, "web/serve.mjs"));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const MiB = 1 << 20;
const level = "Parking Mode city";
const replay = "tests/e2e/replays/parking_level0.txt";

// Download size, compressed as served.
let total = 0;
const parts = [];
for (const f of ["motorpool.wasm", "motorpool.data", "motorpool.js", "motorpool.worker.js", "index.html", "shell.js"]) {
  const raw = fs.readFileSync(path.join(site, f));
  const gz = zlib.gzipSync(raw, { level: 9 }).length;
  total += gz;
  parts.push(`${f} ${(raw.length / MiB).toFixed(2)} -> ${(gz / MiB).toFixed(2)}`);
}
row({ figure: "web/download_gzip_mib", value: +(total / MiB).toFixed(2), goal: 20,
  what: `the page's files gzip -9 as served, MiB (${parts.join("; ")})` });

// The desktop side: whole processes in a 1280 x 720 window (the default size)
// on a virtual display, drawing every frame as the page does (a headless run
// draws only the frames it screenshots).
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mp-web-bench-"));
const display = `:${200 + (process.pid % 500)}`;
const xvfb = spawn("Xvfb", [display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], { stdio: "ignore" });
await new Promise((r) => setTimeout(r, 1500));
const desktopRun = (args) => {
  const t0 = process.hrtime.bigint();
  execFileSync(desktop, ["--prefs", path.join(tmp, "prefs.db"), ...args], { stdio: "ignore",
    env: { ...process.env, DISPLAY: display, SDL_AUDIODRIVER: "dummy", ALSOFT_DRIVERS: "null" } });
  return Number(process.hrtime.bigint() - t0) / 1e9;
};
const desktopStart = median(Array.from({ length: runs }, () => desktopRun(["--seconds", "0.000001"])));
const frameOf = (seconds) => desktopRun(["--scene", level, "--replay", path.join(root, replay), "--seconds", String(seconds)]);
const desktopFrame = median(Array.from({ length: runs }, () => (frameOf(10) - frameOf(5)) / 300));
log(`desktop: start to first frame ${desktopStart.toFixed(3)} s, frame ${(desktopFrame * 1000).toFixed(2)} ms`);

const server = createServer(site);
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const base = `http://127.0.0.1:${server.address().port}/?nosw`;
const gls = [
  { name: "SwiftShader", suffix: "", want: /SwiftShader/,
    launch: { args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--enable-precise-memory-info"] } },
  { name: "llvmpipe", suffix: "_llvmpipe", want: /llvmpipe/,
    launch: { headless: false, env: { ...process.env, DISPLAY: display },
      args: ["--use-angle=gl", "--ignore-gpu-blocklist", "--enable-precise-memory-info"] } },
];

async function until(s, text, timeout = 120000) {
  const end = Date.now() + timeout;
  for (;;) {
    const hit = s.lines.find(([, l]) => l === text);
    if (hit) return hit[0];
    if (Date.now() > end) throw new Error(`"${text}" not seen`);
    await s.p.waitForTimeout(20);
  }
}

let wasmPeak = 0, jsPeak = 0;
try {
  for (const gl of gls) {
    const browser = await chromium.launch({ executablePath: chromiumPath, ...gl.launch });
    try {
      const page = async () => {
        const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 });
        const p = await context.newPage();
        const lines = [];
        p.on("console", (m) => lines.push([performance.now(), m.text()]));
        return { context, p, lines };
      };
      const probe = await page();
      const renderer = await probe.p.evaluate(() => {
        const gl = document.createElement("canvas").getContext("webgl2");
        const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
        return gl ? gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) : "no WebGL 2";
      });
      await probe.context.close();
      if (!gl.want.test(renderer)) { log(`${gl.name}: skipped, the browser draws through ${renderer}`); continue; }
      log(`${gl.name}: ${renderer}`);

      const starts = [];
      for (let i = 0; i < runs; ++i) {
        const s = await page();
        const t0 = performance.now();
        await s.p.goto(base);
        starts.push((await until(s, "web: first frame")) - t0);
        await s.context.close();
      }
      const webStart = median(starts) / 1000;
      row({ figure: `web/start_to_first_frame${gl.suffix}`, ratio: +(webStart / desktopStart).toFixed(2), goal: 3,
        baseline_s: +desktopStart.toFixed(3), value_s: +webStart.toFixed(3),
        what: `navigation to the start scene's first frame drawn in Chromium on ${gl.name}, ${webStart.toFixed(2)} s, against the desktop process (start, first frame, exit) in a window on llvmpipe` });

      const frames = [];
      for (let i = 0; i < runs; ++i) {
        const s = await page();
        await s.p.goto(`${base}&scene=${encodeURIComponent(level)}&replay=/${replay.replace("tests/e2e/", "")}&seconds=30`);
        await until(s, "web: first frame");
        await s.p.waitForTimeout(3000);
        frames.push(await s.p.evaluate(() => new Promise((done) => {
          let n = 0;
          const t0 = performance.now();
          const tick = () => { if (++n === 120) done((performance.now() - t0) / 1000 / n); else requestAnimationFrame(tick); };
          requestAnimationFrame(tick);
        })));
        const mem = await s.p.evaluate(() => ({ wasm: window.Module.HEAP8.length, js: performance.memory ? performance.memory.usedJSHeapSize : 0 }));
        wasmPeak = Math.max(wasmPeak, mem.wasm);
        jsPeak = Math.max(jsPeak, mem.js);
        await s.context.close();
      }
      const webFrame = median(frames);
      const same = gl.name === "llvmpipe";
      row({ figure: `web/steady_frame${gl.suffix}`, ratio: +(webFrame / desktopFrame).toFixed(2), ...(same ? { goal: 2 } : {}),
        baseline_ms: +(desktopFrame * 1000).toFixed(2), value_ms: +(webFrame * 1000).toFixed(2),
        what: `the first bus level at 1280 x 720 under its replay: ${(webFrame * 1000).toFixed(1)} ms a frame in the browser on ${gl.name} against the desktop on llvmpipe` +
          (same ? " (the same software GL)" : " (not the same software GL: the goal is for the llvmpipe row)") });
    } finally {
      await browser.close();
    }
  }
  row({ figure: "web/peak_memory_mib", value: +((wasmPeak + jsPeak) / MiB).toFixed(1),
    what: `the page in the first bus level: wasm heap ${(wasmPeak / MiB).toFixed(0)} MiB (it only grows) + JS heap ${(jsPeak / MiB).toFixed(1)} MiB` });
} finally {
  xvfb.kill();
  server.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
