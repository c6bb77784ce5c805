// The touch journey in headless Chromium: the page reaches the menu with its sound held
// back; the first tap wakes the sound and asks for full screen and a landscape lock; fingers
// tap Play, a mode and level 1, push the stick and fire; the mission's picture is not flat.
// Then the autopilot wins level 1 on a reload (#autopilot), and a plain reload shows level 2
// unlocked: the store came back from IndexedDB. With IndexedDB refusing writes, choosing a
// level shows the "progress is not being saved" notice, and a write-back that succeeds
// clears it. Last, a page without touch: W walks, the left mouse button fires, and a click
// in the mission asks for the pointer lock.
//
//     node --experimental-websocket tests/web/journey.mjs BUILD_DIR [--shots DIR]
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { serve, Browser } from "./browser.mjs";
import { decodePng, noticePixels, pictureStats } from "./png.mjs";

const build = process.argv[2];
const shotsAt = process.argv.indexOf("--shots") > 0 ? process.argv[process.argv.indexOf("--shots") + 1] : null;
if (!build) { console.error("usage: journey.mjs BUILD_DIR [--shots DIR]"); process.exit(2); }

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const server = await serve(build);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await Browser.launch({ audioNeedsGesture: true });
let failed = false;

// Before the page's own scripts: what the page asks of the browser, and its audio contexts.
const kRecorder = `(() => {
  const asked = window.__asked = { pointerLock: 0, fullscreen: 0, orientation: [], orientationRefused: null };
  const wrap = (proto, name, before) => {
    const own = proto[name];
    if (own) proto[name] = function (...args) { before(...args); return own.apply(this, args); };
  };
  wrap(Element.prototype, "requestPointerLock", () => ++asked.pointerLock);
  wrap(Element.prototype, "requestFullscreen", () => ++asked.fullscreen);
  if (window.ScreenOrientation) {
    const lock = ScreenOrientation.prototype.lock;
    ScreenOrientation.prototype.lock = function (o) {
      asked.orientation.push(o);
      return lock.call(this, o).catch((e) => { asked.orientationRefused = e.name; throw e; });
    };
  }
  const Own = window.AudioContext;
  window.__audio = [];
  window.AudioContext = class extends Own { constructor(...a) { super(...a); window.__audio.push(this); } };
})()`;
const recorded = async (page) => page.evaluate(`({ asked: window.__asked, audio: window.__audio.map((c) => c.state),
  fullscreen: document.fullscreenElement ? document.fullscreenElement.tagName : null,
  pointerLock: document.pointerLockElement ? document.pointerLockElement.id : null })`);

function check(what, ok, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ": " + detail : ""}`);
  if (!ok) failed = true;
  return ok;
}

try {
  const page = await browser.newPage({ width: 1280, height: 720, mobile: true });
  await page.send("Page.addScriptToEvaluateOnNewDocument", { source: kRecorder });
  const screen = () => page.screen();
  const item = (s, name) => (s.items ?? []).find((i) => i.name === name);
  const centre = (i) => ({ x: i.x + i.w / 2, y: i.y + i.h / 2 });
  // A full-screen ad waits for the player: a tap on its Close button.
  async function closedAd(s) {
    if (!s.ad) return false;
    const close = s.ad.buttons.find((b) => b.label === "Close") ?? s.ad.buttons[0];
    await page.tap((close.x + close.w / 2) / s.ratio, (close.y + close.h / 2) / s.ratio);
    await sleep(300);
    return true;
  }
  // Taps a button of the game's UI once it is on screen, closing a full-screen ad in the way.
  async function tapButton(name) {
    const found = await page.waitFor(`the button ${name}`, async () => {
      const s = await screen();
      if (await closedAd(s)) return null;
      const i = item(s, name);
      return i && i.interactable ? i : null;
    });
    const c = centre(found);
    await page.tap(c.x / (await screen()).ratio, c.y / (await screen()).ratio);
  }

  const t0 = Date.now();
  await page.goto(base);
  await page.waitFor("the first frame", async () => (await screen()).frames > 0);
  const firstFrame = Date.now() - t0;
  await page.waitFor("the menu", async () => (await screen()).scene === "Menu");
  check("the page reaches the menu", true, `first frame after ${firstFrame} ms, the menu after ${Date.now() - t0} ms`);
  const beforeTap = await recorded(page);
  check("before any gesture the sound is held back", beforeTap.audio.length > 0 && beforeTap.audio.every((s) => s === "suspended"),
        `audio contexts: ${JSON.stringify(beforeTap.audio)}`);

  await tapButton("Play");
  await sleep(500);
  const afterTap = await recorded(page);
  check("the first tap wakes the sound", afterTap.audio.length > 0 && afterTap.audio.every((s) => s === "running"),
        `audio contexts: ${JSON.stringify(afterTap.audio)}`);
  check("the first tap asks for full screen", afterTap.asked.fullscreen === 1,
        `asked ${afterTap.asked.fullscreen} times; full screen now: ${afterTap.fullscreen}`);
  check("then for a landscape lock", afterTap.asked.orientation.join() === "landscape",
        afterTap.asked.orientation.length === 0 ? "not asked" : `asked for ${JSON.stringify(afterTap.asked.orientation)}; ` +
          (afterTap.asked.orientationRefused ? `the browser refused it (${afterTap.asked.orientationRefused})` : "the browser took it"));
  await tapButton("M1");
  await tapButton("1");
  const inMission = await page.waitFor("the mission", async () => {
    const s = await screen();
    if (await closedAd(s)) return null;
    return s.scene === "Obstacle Course Test" && s.inMission ? s : null;
  }, 60000);
  check("taps on Play, the first mode and level 1 start the mission", true);

  const before = JSON.stringify(await screen());
  const stick = inMission.stick, r = inMission.ratio;
  const fire = inMission.touch.find((b) => b.label === "FIRE");
  // the left thumb pushes the stick forward and holds it while the right one fires
  await page.touch("touchStart", [{ id: 1, x: stick.x / r, y: stick.y / r }]);
  for (let k = 1; k <= 10; ++k) {
    await page.touch("touchMove", [{ id: 1, x: stick.x / r, y: (stick.y - stick.r * 0.1 * k) / r }]);
    await sleep(50);
  }
  await sleep(1000);
  await page.touch("touchMove", [{ id: 1, x: stick.x / r, y: (stick.y - stick.r) / r }, { id: 2, x: fire.x / r, y: fire.y / r }]);
  await page.touch("touchStart", [{ id: 1, x: stick.x / r, y: (stick.y - stick.r) / r }, { id: 2, x: fire.x / r, y: fire.y / r }]);
  await sleep(800);
  await page.touch("touchEnd", [{ id: 1, x: stick.x / r, y: (stick.y - stick.r) / r }]);
  await page.touch("touchEnd", []);
  await sleep(500);
  const after = await screen();
  check("the stick moves the player", after.player && JSON.parse(before).player &&
        Math.hypot(after.player[0] - JSON.parse(before).player[0], after.player[2] - JSON.parse(before).player[2]) > 0.5,
        `from ${JSON.stringify(JSON.parse(before).player)} to ${JSON.stringify(after.player)}`);
  check("the fire button fires", after.shots > JSON.parse(before).shots, `${JSON.parse(before).shots} -> ${after.shots} shots`);

  const shot = await page.screenshot();
  if (shotsAt) writeFileSync(join(shotsAt, "web-mission.png"), shot);
  const stats = pictureStats(decodePng(shot));
  check("the mission's picture is not flat", stats.colours > 200 && stats.deviation > 12,
        `${stats.colours} colours, brightness spread ${stats.deviation.toFixed(1)}`);

  // the autopilot plays level 1 to its win panel, in a small page of the same site (the
  // same IndexedDB) so that software rendering keeps up; the store is written behind it
  const small = await browser.newPage({ width: 640, height: 360, mobile: true });
  await small.goto(base + "#autopilot");
  const smallScreen = () => small.screen();
  await small.waitFor("the autopilot's win", async () => {
    const s = await smallScreen();
    return s.scene === "Obstacle Course Test" && item(s, "Next");
  }, 400000, 500);
  await small.waitFor("the store written to IndexedDB", async () => (await smallScreen()).storeSynced > 0, 10000);
  check("the autopilot wins level 1 in the page", true);
  await browser.send("Target.closeTarget", { targetId: small.targetId });

  await page.reload();
  await page.waitFor("the menu after the reload", async () => (await screen()).scene === "Menu");
  await tapButton("Play");
  await tapButton("M1");
  const two = await page.waitFor("level 2's button", async () => item(await screen(), "2"));
  check("after a reload level 2 is unlocked", two.interactable === true);

  // a store the browser will not take: IndexedDB refuses every write, and choosing a level
  // (which stores it) commits and writes back
  const redAtTop = async () => noticePixels(decodePng(await page.screenshot()));
  const unnoticed = await redAtTop();
  await page.evaluate(`(() => {
    window.__put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function () { throw new DOMException("the disk is full", "QuotaExceededError"); };
  })()`);
  await tapButton("2");
  await page.waitFor("the refused write-back", async () => (await screen()).notSaved === true, 15000);
  const noticed = await redAtTop();
  check("a write-back IndexedDB refuses shows the notice", unnoticed < 100 && noticed > 2000,
        `${unnoticed} -> ${noticed} red pixels at the top`);
  await page.evaluate("IDBObjectStore.prototype.put = window.__put; Module._skirmish_sync_store()");
  await page.waitFor("the write-back that succeeds", async () => (await screen()).notSaved === false, 15000);
  const cleared = await redAtTop();
  check("a later write-back that succeeds clears it", cleared < 100, `${noticed} -> ${cleared} red pixels at the top`);
  await browser.send("Target.closeTarget", { targetId: page.targetId });  // its mission would load the cores

  // keyboard and mouse, as on the desktop: W walks, the left button fires
  const desk = await browser.newPage({ width: 960, height: 540 });
  await desk.send("Page.addScriptToEvaluateOnNewDocument", { source: kRecorder });
  await desk.goto(base + "#level=1");
  await desk.waitFor("level 1 with the keyboard", async () => {
    const s = await desk.screen();
    return s.scene === "Obstacle Course Test" && s.inMission && s.player ? s : null;
  }, 90000);
  await sleep(500);
  const start = await desk.screen();
  // held until the game has seen them: on a slow machine a frame may take long, and the
  // game's clock takes no more than a twentieth of a second from one
  const moved = (s) => Math.hypot(s.player[0] - start.player[0], s.player[2] - start.player[2]);
  await desk.key("keyDown", "KeyW", "w", 87);
  await sleep(1500);
  await desk.settle(async () => moved(await desk.screen()) > 0.5, 20000);
  await desk.key("keyUp", "KeyW", "w", 87);
  const beforeClick = (await recorded(desk)).asked.pointerLock;
  await desk.mouse("mousePressed", 480, 270);
  await sleep(600);
  await desk.settle(async () => (await desk.screen()).shots > start.shots, 20000);
  await desk.mouse("mouseReleased", 480, 270);
  await sleep(300);
  const end = await desk.screen();
  check("W walks", Math.hypot(end.player[0] - start.player[0], end.player[2] - start.player[2]) > 0.5,
        `from ${JSON.stringify(start.player)} to ${JSON.stringify(end.player)}`);
  check("the left button fires", end.shots > start.shots, `${start.shots} -> ${end.shots} shots`);
  const locked = await recorded(desk);
  check("a click in the mission asks for the pointer lock", locked.asked.pointerLock > beforeClick,
        `asked ${beforeClick} times before the click, ${locked.asked.pointerLock} after; locked to: ${locked.pointerLock}`);
  if (failed) console.log("the page said:\n  " + page.console.slice(-40).join("\n  "));
} catch (e) {
  check("the journey", false, e.message);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
