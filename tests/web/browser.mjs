// Serves a build folder on 127.0.0.1 and drives headless Chromium through the DevTools
// protocol: nothing but node's own http and WebSocket, and the browser found on PATH
// (or in $SKIRMISH_CHROMIUM).
import { spawn, execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, existsSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, extname, normalize, sep } from "node:path";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
};

// Only files under `root`, by their type; anything else is a 404.
export function serve(root) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = normalize(join(root, path === "/" ? "/index.html" : path));
    const type = kTypes[extname(file)];
    if (!file.startsWith(normalize(root) + sep) || !type || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": type, "Cache-Control": "no-store" });
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function findChromium() {
  if (process.env.SKIRMISH_CHROMIUM) return process.env.SKIRMISH_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on PATH (scripts/setup --web installs it, or set SKIRMISH_CHROMIUM)");
}

export class Browser {
  // audioNeedsGesture: the browser's own rule that sound waits for the first gesture, rather
  // than the figures' page that may play at once.
  static async launch({ width = 1280, height = 720, userDataDir, audioNeedsGesture = false } = {}) {
    const profile = userDataDir ?? mkdtempSync(join(tmpdir(), "skirmish-chromium-"));
    const args = [
      "--headless=new", "--remote-debugging-port=0", `--user-data-dir=${profile}`,
      "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
      "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--disable-quic", `--window-size=${width},${height}`, "about:blank",
    ];
    args.unshift(`--autoplay-policy=${audioNeedsGesture ? "document-user-activation-required" : "no-user-gesture-required"}`);
    if (process.getuid?.() === 0) args.unshift("--no-sandbox");  // Chromium will not start as root otherwise
    const child = spawn(findChromium(), args, { stdio: ["ignore", "ignore", "pipe"] });
    const url = await new Promise((resolve, reject) => {
      let text = "";
      const timer = setTimeout(() => reject(new Error("chromium did not start: " + text.slice(-500))), 30000);
      child.stderr.on("data", (d) => {
        text += d;
        const m = text.match(/DevTools listening on (ws:\/\/\S+)/);
        if (m) { clearTimeout(timer); resolve(m[1]); }
      });
      child.on("exit", (code) => reject(new Error(`chromium ended (${code}): ${text.slice(-500)}`)));
    });
    const b = new Browser(child, profile, userDataDir === undefined);
    await b.connect(url);
    return b;
  }

  constructor(child, profile, ownProfile) {
    this.child = child; this.profile = profile; this.ownProfile = ownProfile;
    this.nextId = 1; this.pending = new Map(); this.listeners = [];
  }

  connect(url) {
    this.ws = new WebSocket(url);
    this.ws.onmessage = (m) => {
      const msg = JSON.parse(m.data);
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(JSON.stringify(msg.error))); else resolve(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg);
      }
    };
    return new Promise((resolve, reject) => { this.ws.onopen = resolve; this.ws.onerror = reject; });
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    this.ws.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  async newPage({ width = 1280, height = 720, mobile = false, scale = 1 } = {}) {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.send("Runtime.enable");
    await page.send("Page.enable");
    await page.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: scale, mobile,
      screenOrientation: { type: "landscapePrimary", angle: 90 } });
    if (mobile) await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    return page;
  }

  async close() {
    try { await this.send("Browser.close"); } catch {}
    await new Promise((r) => { if (this.child.exitCode !== null) r(); else { this.child.on("exit", r); setTimeout(r, 5000); } });
    if (this.child.exitCode === null) this.child.kill("SIGKILL");
    if (this.ownProfile) rmSync(this.profile, { recursive: true, force: true });
  }
}

export class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser; this.sessionId = sessionId; this.targetId = targetId;
    this.console = [];
    browser.listeners.push((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === "Runtime.consoleAPICalled")
        this.console.push(msg.params.args.map((a) => a.value ?? a.description ?? "").join(" "));
      if (msg.method === "Runtime.exceptionThrown") this.console.push("exception: " + msg.params.exceptionDetails.text +
        " " + (msg.params.exceptionDetails.exception?.description ?? ""));
    });
  }
  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  async goto(url) { await this.send("Page.navigate", { url }); }
  async reload() { this.console = []; await this.send("Page.reload", { ignoreCache: true }); }

  async evaluate(expression) {
    const r = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error("in the page: " + (r.exceptionDetails.exception?.description ?? r.exceptionDetails.text));
    return r.result.value;
  }

  // Waits until `predicate()` (in node) is true, polling; the error says what was awaited.
  async waitFor(what, predicate, timeoutMs = 60000, everyMs = 100) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const v = await predicate();
      if (v) return v;
      if (Date.now() > until) throw new Error(`timed out waiting for ${what}; the page said:\n  ` + this.console.slice(-30).join("\n  "));
      await new Promise((r) => setTimeout(r, everyMs));
    }
  }

  // As waitFor, but a timeout is no error: true when `predicate()` came true in time.
  async settle(predicate, timeoutMs, everyMs = 100) {
    const until = Date.now() + timeoutMs;
    while (Date.now() < until) {
      if (await predicate()) return true;
      await new Promise((r) => setTimeout(r, everyMs));
    }
    return false;
  }

  async touch(type, points) {
    await this.send("Input.dispatchTouchEvent", { type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i, radiusX: 4, radiusY: 4, force: 1 })) });
  }
  async tap(x, y) {
    await this.touch("touchStart", [{ x, y }]);
    await new Promise((r) => setTimeout(r, 120));
    await this.touch("touchEnd", []);
  }

  async key(type, code, key, keyCode) {
    await this.send("Input.dispatchKeyEvent", { type, code, key, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode });
  }
  async mouse(type, x, y, button = "left") {
    await this.send("Input.dispatchMouseEvent", { type, x, y, button, buttons: type === "mousePressed" ? 1 : 0, clickCount: 1 });
  }

  // What the game's page shows (its _skirmish_screen()); {} while it is still loading.
  async screen() {
    try {
      return JSON.parse(await this.evaluate(
        "typeof Module !== 'undefined' && Module.calledRun ? Module.UTF8ToString(Module._skirmish_screen()) : '{}'"));
    } catch {
      return {};
    }
  }

  async screenshot() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    return Buffer.from(data, "base64");
  }
}
