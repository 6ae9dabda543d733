// The page in a real browser: headless Chromium, driven through the DevTools protocol with touch
// events only, plays from the first start through the policy box, Play, the selection and the
// milking stage to the mixing stage; its pictures of those moments are compared with the desktop
// build's (PSNR, ffmpeg); a reload finds the settings kept; with the network gone a reload plays
// again from the offline worker's files; the console shows no error all along.
//   node --experimental-websocket browser-play.mjs PAGE_FOLDER DESKTOP_GAME CONTENT
// DESKTOP_GAME may be "" (no comparison of pictures). Exits 77 when there is no Chromium.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { children, findChromium, servePage, sleep, startChromium } from "./chromium.mjs";

const [pageFolder, desktopGame = "", content = ""] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const work = mkdtempSync(join(tmpdir(), "chillypops-browser-"));
const limitDb = 20; // the same moment, timed by a real clock: idle animations differ, the scene does not
const [width, height] = [1280, 723];

const chromium = findChromium();
if (!chromium) {
  console.log("no chromium on PATH: skipped");
  process.exit(77);
}
let failed = false;
function finish(code) {
  for (const c of children) c.kill();
  setTimeout(() => { rmSync(work, { recursive: true, force: true }); process.exit(code); }, 300);
}
function fail(what) {
  console.error("FAILED: " + what);
  failed = true;
}
process.on("unhandledRejection", (e) => { console.error("FAILED: " + (e?.stack || e)); finish(1); });

// The page, served as any static host would, and the browser.
const address = await servePage(pageFolder);
const { ws } = await startChromium(chromium, join(work, "profile"), ["--headless", `--window-size=${width},${height}`]);

// The protocol: one call at a time, answers matched by id.
let nextId = 0;
const waiting = new Map();
const consoleLines = [];
const problems = [];
ws.onmessage = (m) => {
  const msg = JSON.parse(m.data);
  if (msg.id && waiting.has(msg.id)) {
    const { resolve, reject } = waiting.get(msg.id);
    waiting.delete(msg.id);
    if (msg.error) reject(new Error(JSON.stringify(msg.error)));
    else resolve(msg.result);
    return;
  }
  if (msg.method === "Runtime.consoleAPICalled") {
    const text = msg.params.args.map((a) => a.value ?? a.description).join(" ");
    consoleLines.push(text);
    // The game's own errors reach the console as warnings prefixed by SDL's log.
    if (msg.params.type === "error" || /^ERROR:|CRITICAL:/.test(text)) problems.push(text);
  } else if (msg.method === "Runtime.exceptionThrown") {
    problems.push("exception: " + (msg.params.exceptionDetails.exception?.description ?? msg.params.exceptionDetails.text));
  } else if (msg.method === "Log.entryAdded" && msg.params.entry.level === "error") {
    problems.push(msg.params.entry.text + " " + (msg.params.entry.url || ""));
  }
};
const send = (method, params = {}) => new Promise((resolve, reject) => {
  const id = ++nextId;
  waiting.set(id, { resolve, reject });
  ws.send(JSON.stringify({ id, method, params }));
});
const evaluate = async (expression) => {
  const r = await send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
  if (r.exceptionDetails) throw new Error(expression + ": " + r.exceptionDetails.text);
  return r.result.value;
};

await send("Runtime.enable");
await send("Log.enable");
await send("Page.enable");
await send("Network.enable");
await send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });

// Opens (or reloads) the page and waits until the game draws its frames.
async function open(reload) {
  const lines = consoleLines.length;
  if (reload) await send("Page.reload", { ignoreCache: false });
  else await send("Page.navigate", { url: address });
  for (const t0 = Date.now(); ; await sleep(50)) {
    if (consoleLines.slice(lines).some((l) => l.includes("Package Name IS"))) break;
    if (Date.now() - t0 > 30000) throw new Error("the game did not start in the page");
  }
}

// The canvas's place in the page, and a world point of the game's view (10 units high, centred)
// in the page's pixels.
async function canvasBox() {
  return JSON.parse(await evaluate("JSON.stringify(document.getElementById('canvas').getBoundingClientRect())"));
}
async function pointOf(x, y) {
  const b = await canvasBox();
  const unit = b.height / 10;
  return { x: b.x + b.width / 2 + x * unit, y: b.y + b.height / 2 - y * unit };
}
const touch = (type, points) => send("Input.dispatchTouchEvent", {
  type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 4, radiusY: 4, force: 1 })),
});
async function tap(x, y, holdMs = 80) {
  const p = await pointOf(x, y);
  await touch("touchStart", [p]);
  await sleep(holdMs);
  await touch("touchEnd", []);
}
// A finger held on the point, with a second finger put down and lifted meanwhile: the second
// one must neither move nor end the first one's press.
async function hold(x, y, ms, second = !process.env.ONE_FINGER) {
  const p = await pointOf(x, y);
  const other = await pointOf(x + 4, y + 2);
  await touch("touchStart", [p]);
  await sleep(ms / 3);
  if (second) await touch("touchStart", [p, other]);
  if (second) await touch("touchMove", [p, { x: other.x + 30, y: other.y + 10 }]);
  await sleep(ms / 3);
  if (second) await touch("touchMove", [p]); // the second finger lifted (the protocol's way: no longer listed)
  await sleep(ms / 3);
  await touch("touchEnd", []);
}

// What the canvas shows, as a picture of the desktop's size.
async function shot(name) {
  const b = await canvasBox();
  const r = await send("Page.captureScreenshot", {
    format: "png", clip: { x: b.x, y: b.y, width: b.width, height: b.height, scale: width / b.width },
  });
  const file = join(work, name + ".web.png");
  writeFileSync(file, Buffer.from(r.data, "base64"));
  return file;
}
const shots = [];
async function moment(name) { shots.push([name, await shot(name)]); }

const soundState = () => evaluate("window.Module && Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'");

// The walk: the same taps as the desktop walkthrough below, at the same moments (seconds).
async function firstStart() {
  await sleep(2600);
  await moment("menu-policy");
  const soundBefore = await soundState();
  await tap(0, -1.55); // PolicyOk
  await sleep(1200);
  // The browser allows sound only after a gesture: it starts at the first touch.
  const soundAfter = await soundState();
  console.log(`sound: ${soundBefore} before the first touch, ${soundAfter} after it`);
  if (soundAfter !== "running") fail(`the sound did not start at the first touch (${soundBefore}, then ${soundAfter})`);
  await moment("menu");
  await tap(-3.92, -2.45); // PlayBtn
  await sleep(1500);
  await moment("selection");
}
async function toMixing(suffix = "") {
  await tap(-3.6, 0.35); // Flavour1Btn
  await sleep(4700);
  await moment("advert" + suffix); // the stand-in for a full-screen advert, over the milking stage
  await tap(7.18, 3.64); // its close button
  await sleep(3200);
  await moment("milking" + suffix);
  await hold(-0.7, -2.2, 2500); // C2, the cow's teat, milked with one finger
  await sleep(1600);
  await moment("milking-done" + suffix);
  await tap(4.9, -3.05); // NextBtn
  await sleep(1500);
  await moment("mixing" + suffix);
}

// The time between frames, noted by the page itself (a figure: printed, not judged).
const noteFrames = () => evaluate(`(() => {
  window.chillyFrames = [];
  let last = performance.now();
  const step = (t) => { chillyFrames.push(t - last); last = t; requestAnimationFrame(step); };
  requestAnimationFrame(step);
})()`);
async function printFrames(what) {
  const gaps = (await evaluate("chillyFrames")).slice(5).sort((a, b) => a - b);
  const at = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))].toFixed(1);
  console.log(`${what}: ${gaps.length} frames, ${(1000 / at(0.5)).toFixed(0)} a second (median), ` +
              `99th percentile ${at(0.99)} ms, largest ${gaps[gaps.length - 1].toFixed(1)} ms, ` +
              `${gaps.filter((g) => g > 20).length} longer than 20 ms`);
}

await open(false);
await noteFrames();
await firstStart();
await toMixing();
await printFrames("first play");
// The browser's back (a phone's back gesture) is the game's back key: the go-home box opens and
// the page stays.
await evaluate("history.back()");
await sleep(800);
await moment("mixing-home-box");
if ((await evaluate("location.href")) !== address) fail("the browser's back left the page: " + (await evaluate("location.href")));
const settingsNow = () => evaluate(`(() => {
  const find = (dir) => {
    for (const name of FS.readdir(dir)) {
      if (name === "." || name === "..") continue;
      const path = dir + "/" + name;
      if (FS.isDir(FS.stat(path).mode)) { const f = find(path); if (f) return f; }
      else if (name === "settings.json") return path;
    }
    return "";
  };
  const file = find("/libsdl");
  return file ? FS.readFile(file, { encoding: "utf8" }) : "";
})()`);
if (!/"Concent":\s*1/.test(await settingsNow())) fail("the policy box's OK is not in the settings: " + (await settingsNow()));

// A reload: the store gives the settings back; the menu starts without the policy box.
await sleep(500); // the store's write, begun at the last settings write, ends
await open(true);
const kept = await settingsNow();
if (!/"Concent":\s*1/.test(kept)) fail("the settings were not kept over a reload: " + kept);
await sleep(2600);
await moment("menu-later");

// Offline: the worker's files start the game, and it plays on.
await send("Network.emulateNetworkConditions", { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
await open(true);
await sleep(1000);
await tap(-3.92, -2.45); // PlayBtn
await sleep(1500);
await moment("selection-offline");
await toMixing("-offline");
if (!(await evaluate("!!navigator.serviceWorker.controller"))) fail("the offline worker does not serve the page");

// Home, then the exit box's Yes: a page cannot close itself, so the game ends and the page
// offers to play again; its button starts the game anew.
await evaluate("history.back()");
await sleep(800);
await tap(-1.48, -1.3); // HomeBoxHome
await sleep(2500);
await evaluate("history.back()");
await sleep(800);
await tap(-1.45, -1.25); // YesBtn
await sleep(1000);
if ((await evaluate("getComputedStyle(document.getElementById('ended')).display")) !== "flex")
  fail("the exit box's Yes did not end the game in the page");
else {
  const lines = consoleLines.length;
  const again = JSON.parse(await evaluate("JSON.stringify(document.getElementById('again').getBoundingClientRect())"));
  const at = { x: again.x + again.width / 2, y: again.y + again.height / 2 };
  await touch("touchStart", [at]);
  await touch("touchEnd", []);
  for (const t0 = Date.now(); !consoleLines.slice(lines).some((l) => l.includes("Package Name IS")); await sleep(100))
    if (Date.now() - t0 > 30000) { fail("the game did not start again after its end"); break; }
}

// The desktop's pictures of the same moments, from the same taps.
function desktopShots() {
  const walk = `frames 1
wait 2.6
screenshot ${work}/menu-policy.desktop.png
tap PolicyOk
wait 1.2
screenshot ${work}/menu.desktop.png
tap PlayBtn
wait 1.5
screenshot ${work}/selection.desktop.png
screenshot ${work}/selection-offline.desktop.png
tap Flavour1Btn
wait 4.7
screenshot ${work}/advert.desktop.png
screenshot ${work}/advert-offline.desktop.png
tap AdClose
wait 3.2
screenshot ${work}/milking.desktop.png
screenshot ${work}/milking-offline.desktop.png
press C2
wait 2.5
release
wait 1.6
screenshot ${work}/milking-done.desktop.png
screenshot ${work}/milking-done-offline.desktop.png
tap NextBtn
wait 1.5
screenshot ${work}/mixing.desktop.png
screenshot ${work}/mixing-offline.desktop.png
back
wait 0.8
screenshot ${work}/mixing-home-box.desktop.png
restart
frames 1
wait 2.6
screenshot ${work}/menu-later.desktop.png
`;
  writeFileSync(join(work, "moments.walk"), walk);
  mkdirSync(join(work, "desktop-data"));
  const r = spawnSync(desktopGame, ["--headless", "--script", join(work, "moments.walk"), "--data-dir", join(work, "desktop-data"),
    "--content", content, "--ads", "fill", "--window", `${width}x${height}`], { encoding: "utf8", env: { ...process.env, CHILLY_RASTER_CACHE: "off" } });
  if (r.status !== 0) fail("the desktop game's pictures: " + r.stdout + r.stderr);
}
const keepShots = process.env.CHILLY_BROWSER_SHOTS; // a folder to keep the pictures in
if (desktopGame && existsSync(desktopGame)) {
  desktopShots();
  for (const [name, file] of shots) {
    const desktop = join(work, name + ".desktop.png");
    const out = spawnSync("ffmpeg", ["-hide_banner", "-i", desktop, "-i", file, "-lavfi",
      "[1:v]format=rgb24[b];[0:v]format=rgb24[a];[a][b]psnr", "-f", "null", "-"], { encoding: "utf8" });
    const m = (out.stderr || "").match(/average:([0-9.a-z]+)/);
    const db = m ? (m[1] === "inf" ? Infinity : Number(m[1])) : NaN;
    console.log(`${name}: PSNR ${m ? m[1] : "?"} dB against the desktop's (at least ${limitDb})`);
    if (!(db >= limitDb)) fail(`${name} does not look like the desktop's picture`);
  }
} else {
  console.log("no desktop build: the pictures are not compared");
}
if (keepShots) {
  mkdirSync(keepShots, { recursive: true });
  spawnSync("sh", ["-c", `cp ${work}/*.png "${keepShots}/"`]);
}

// CHILLY_PHONE_SHOT=FILE: the page on a phone's screen (844x390, three pixels to a point), at
// the milking stage, for the README.
if (process.env.CHILLY_PHONE_SHOT) {
  await send("Emulation.setDeviceMetricsOverride", { width: 844, height: 390, deviceScaleFactor: 3, mobile: true });
  await open(true);
  await sleep(2000);
  await tap(-3.92, -2.45); // PlayBtn
  await sleep(1500);
  await tap(-3.6, 0.35); // Flavour1Btn
  await sleep(4700);
  await tap(7.18, 3.64); // the advert's close button
  await sleep(3200);
  await hold(-0.7, -2.2, 1200, false);
  await sleep(300);
  const r = await send("Page.captureScreenshot", { format: "png" });
  writeFileSync(process.env.CHILLY_PHONE_SHOT, Buffer.from(r.data, "base64"));
}

for (const p of problems) fail("the console says: " + p);
console.log(failed ? "the page failed in the browser" : "the page played in the browser, kept its settings and played offline");
ws.close();
finish(failed ? 1 : 0);
