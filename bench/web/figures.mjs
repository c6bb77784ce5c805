// The browser build's figures: download size (gzipped), time to the first frame and to the
// first menu frame in headless Chromium, and the frame rate of the busiest level (39) at
// 1280x720 with the autopilot playing. Prints a Markdown section for bench/RESULTS.md.
//
//     node --experimental-websocket bench/web/figures.mjs BUILD_DIR
import { readFileSync, readdirSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { join } from "node:path";
import { loadavg } from "node:os";
import { serve, Browser } from "../../tests/web/browser.mjs";

const build = process.argv[2];
if (!build) { console.error("usage: figures.mjs BUILD_DIR"); process.exit(2); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const files = readdirSync(build).filter((f) => /^(index\.html|skirmish-web\.(js|wasm|data))$/.test(f)).sort();
const sizes = files.map((f) => {
  const bytes = readFileSync(join(build, f));
  return { f, raw: bytes.length, gz: gzipSync(bytes, { level: 9 }).length };
});
const total = sizes.reduce((a, s) => a + s.gz, 0);

const server = await serve(build);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await Browser.launch();
const screenOf = async (page) => {
  try {
    return JSON.parse(await page.evaluate(
      "typeof Module !== 'undefined' && Module.calledRun ? Module.UTF8ToString(Module._skirmish_screen()) : '{}'"));
  } catch { return {}; }
};
const firstFrames = [], menus = [], menuGameTimes = [];
for (let run = 0; run < 3; ++run) {
  const page = await browser.newPage({ width: 1280, height: 720 });
  const t0 = Date.now();
  await page.goto(base);
  await page.waitFor("the first frame", async () => (await screenOf(page)).frames > 0, 60000, 20);
  firstFrames.push(Date.now() - t0);
  await page.waitFor("the menu", async () => (await screenOf(page)).scene === "Menu", 60000, 20);
  menus.push(Date.now() - t0);
  const line = page.console.find((l) => / info: scene Menu/.test(l));
  menuGameTimes.push(line ? parseFloat(line.slice(1)) : NaN);
  await page.send("Page.close").catch(() => {});
  await browser.send("Target.closeTarget", { targetId: page.targetId }).catch(() => {});
}

const busy = await browser.newPage({ width: 1280, height: 720 });
await busy.goto(base + "#autopilot&level=39");
await busy.waitFor("level 39 in play", async () => (await screenOf(busy)).scene === "Obstacle Course Test", 90000, 100);
await sleep(3000);
const a = await screenOf(busy), ta = Date.now();
await sleep(10000);
const b = await screenOf(busy), tb = Date.now();
const fps = ((b.frames - a.frames) * 1000) / (tb - ta);
await browser.close();
server.close();

const median = (xs) => [...xs].sort((p, q) => p - q)[Math.floor(xs.length / 2)];
const kb = (n) => (n / 1024).toFixed(0) + " KB";
const mb = (n) => (n / (1024 * 1024)).toFixed(2) + " MB";
const menuMs = median(menus), splashMs = median(menuGameTimes) * 1000;
const pageMs = median(menus.map((m, i) => m - menuGameTimes[i] * 1000));
const out = [];
out.push("## The browser build");
out.push("");
out.push(`Written by \`bench/web/run\` on ${new Date().toISOString().slice(0, 16).replace("T", " ")} UTC: the page of \`cmake --preset web\``);
out.push("served on 127.0.0.1 to headless Chromium (SwiftShader through ANGLE: software WebGL2 on the CPU, so");
out.push("the frame rate is the machine's, not a phone's GPU's); load average " +
  loadavg().map((x) => x.toFixed(1)).join(" / ") + " as it finished.");
out.push("");
out.push("| figure | measured | target | |");
out.push("|---|---|---|---|");
out.push(`| the whole page, gzipped (${files.join(", ")}) | **${mb(total)}** | < 3 MB | ${total < 3 * 1024 * 1024 ? "holds" : "**misses**"} |`);
out.push(`| page load to the first frame drawn, median of 3 | **${median(firstFrames)} ms** | | |`);
out.push(`| page load to the first menu frame, median of 3 | **${(menuMs / 1000).toFixed(1)} s** | (see below) | |`);
out.push(`| of which the splash scenes' own timers (game time when the menu came) | ${(splashMs / 1000).toFixed(1)} s | 9 s by design | |`);
out.push(`| the menu less the splash scenes' timers: what the page itself takes | **${(pageMs / 1000).toFixed(1)} s** | < 3 s | ${pageMs < 3000 ? "holds" : "**misses**"} |`);
out.push(`| level 39 at 1280×720, autopilot playing, frames per second over 10 s | **${fps.toFixed(1)}** | | |`);
out.push("");
out.push("| file | bytes | gzipped |");
out.push("|---|---|---|");
for (const s of sizes) out.push(`| ${s.f} | ${s.raw} | ${s.gz} (${kb(s.gz)}) |`);
out.push("");
out.push("The menu cannot come in under 3 s: the game's own splash scenes wait 3 s and then 6 s of game");
out.push("time before the menu (the app-open ad and the banners), by design, and the page keeps them.");
out.push("The 3 s target is therefore held against what the page adds to them: the time to the menu less");
out.push("the splash timers. That is the page's start (download, WebAssembly, the store read back from");
out.push("IndexedDB: the time to the first frame) and the splash scenes' frames running slower than their");
out.push("timers, since the game's clock takes at most 1/20 s from a frame and software WebGL on a loaded");
out.push("machine draws the splash at well under 20 frames a second; on a GPU the second part goes.");
console.log(out.join("\n"));
