// The touch journey in headless Chromium: the page reaches the menu; fingers tap Play, a
// mode and level 1, push the stick and fire; the mission's picture is not flat. Then the
// autopilot wins level 1 on a reload (#autopilot), and a plain reload shows level 2
// unlocked: the store came back from IndexedDB. Last, a page without touch: W walks and the
// left mouse button fires.
//
//     node --experimental-websocket tests/web/journey.mjs BUILD_DIR [--shots DIR]
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { serve, Browser } from "./browser.mjs";
import { decodePng, pictureStats } from "./png.mjs";

const build = process.argv[2];
const shotsAt = process.argv.indexOf("--shots") > 0 ? process.argv[process.argv.indexOf("--shots") + 1] : null;
if (!build) { console.error("usage: journey.mjs BUILD_DIR [--shots DIR]"); process.exit(2); }

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const server = await serve(build);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await Browser.launch();
let failed = false;

function check(what, ok, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ": " + detail : ""}`);
  if (!ok) failed = true;
  return ok;
}

try {
  const page = await browser.newPage({ width: 1280, height: 720, mobile: true });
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

  await tapButton("Play");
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

  // keyboard and mouse, as on the desktop: W walks, the left button fires
  const desk = await browser.newPage({ width: 960, height: 540 });
  await desk.goto(base + "#level=1");
  await desk.waitFor("level 1 with the keyboard", async () => {
    const s = await desk.screen();
    return s.scene === "Obstacle Course Test" && s.inMission && s.player ? s : null;
  }, 90000);
  await sleep(500);
  const start = await desk.screen();
  await desk.key("keyDown", "KeyW", "w", 87);
  await sleep(1500);
  await desk.key("keyUp", "KeyW", "w", 87);
  await desk.mouse("mousePressed", 480, 270);
  await sleep(600);
  await desk.mouse("mouseReleased", 480, 270);
  await sleep(300);
  const end = await desk.screen();
  check("W walks", Math.hypot(end.player[0] - start.player[0], end.player[2] - start.player[2]) > 0.5,
        `from ${JSON.stringify(start.player)} to ${JSON.stringify(end.player)}`);
  check("the left button fires", end.shots > start.shots, `${start.shots} -> ${end.shots} shots`);
  if (failed) console.log("the page said:\n  " + page.console.slice(-40).join("\n  "));
} catch (e) {
  check("the journey", false, e.message);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
