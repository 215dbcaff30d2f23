// Screenshots of the browser build on a phone held upright (390 x 844) and on
// its side (844 x 390): the menus, the garage, a bus level and a truck level.
//   node web/test/screens.mjs [OUT_DIR]     (default build-web/screens)
// Needs the site (scripts/build-web) and Debian's chromium.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { createServer } from "../serve.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = path.resolve(process.env.MP_WEB_SITE || path.join(repo, "build-web/site"));
const out = path.resolve(process.argv[2] || path.join(repo, "build-web/screens"));
fs.mkdirSync(out, { recursive: true });

// [name, options, seconds to wait, widgets tapped (named as a replay names them)]
const shots = [
  ["start", {}, 3, []],
  ["bus-menu", { scene: "MainManu" }, 4, []],
  ["garage", { scene: "MainManu" }, 4, ["Canvas/Main Panel/Side/Actions/Garage"]],
  ["bus-level", { scene: "Parking Mode city", replay: "/replays/parking_level0.txt" }, 8, []],
  ["truck-menu", { scene: "Truck Menu" }, 4, []],
  ["truck-level", { scene: "MainLevel" }, 6, []],
];
const views = { portrait: { width: 390, height: 844 }, landscape: { width: 844, height: 390 } };

const server = createServer(site);
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: process.env.MP_CHROMIUM || "/usr/bin/chromium",
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
});
try {
  for (const [view, viewport] of Object.entries(views)) {
    for (const [name, options, seconds, taps] of shots) {
      if (process.env.MP_SHOTS && !process.env.MP_SHOTS.split(",").includes(name)) continue;
      const context = await browser.newContext({ viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
      const page = await context.newPage();
      const q = new URLSearchParams({ nosw: "", ...options }).toString().replace(/=(&|$)/g, "$1");
      await page.goto(base + "?" + q);
      await page.waitForFunction(() => document.getElementById("loading").classList.contains("done"), null, { timeout: 60000 });
      await page.waitForTimeout(seconds * 1000);
      for (const target of taps) {
        const at = await page.evaluate((t) => window.motorpoolWidget(t), target);
        if (!at) throw new Error(`${name}-${view}: "${target}" is not on screen`);
        await page.touchscreen.tap(at.x, at.y);
        await page.waitForTimeout(2500);
      }
      const file = path.join(out, `${name}-${view}.png`);
      await page.screenshot({ path: file });
      console.log(file);
      await context.close();
    }
  }
} finally {
  await browser.close();
  server.close();
}
