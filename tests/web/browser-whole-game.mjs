// The whole game in a real browser, by touch, on a phone's screen: headless Chromium at a
// phone's size in landscape (844x390 points, three pixels to a point, touch only) plays
// tests/walkthroughs/game/whole-game.walk in the served page (both bars, every stage, twice;
// tests/web/browser-walk.mjs), the sound starting at the first touch. Then the tab is closed,
// the page's server stopped and the network turned off, and a new tab opens the page again: the
// offline worker's files start the game, the grown-ups' answer is kept (no box on the menu),
// the milk bar is unlocked on the selection screen and plays through the milking stage
// (tests/web/come-back.walk). The console shows no error in either tab.
//   node --experimental-websocket browser-whole-game.mjs PAGE_FOLDER WALK COME_BACK_WALK
// Exits 77 when there is no Chromium.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { WalkPlayer } from "./browser-walk.mjs";
import { children, closeTab, findChromium, openGame, openTab, pageSession, servePage, sleep, startChromium,
  storedSettings, watchPage } from "./chromium.mjs";

const [pageFolder, walk, comeBack] = process.argv.slice(2);
const phone = { width: 844, height: 390, deviceScaleFactor: 3, mobile: true };
const chromium = findChromium();
if (!chromium) {
  console.log("no chromium on PATH: skipped");
  process.exit(77);
}
const work = mkdtempSync(join(tmpdir(), "chillypops-whole-"));
let failed = false;
const fail = (what) => { console.error("FAILED: " + what); failed = true; };
const finish = (code) => {
  for (const c of children) c.kill();
  setTimeout(() => { rmSync(work, { recursive: true, force: true }); process.exit(code); }, 300);
};
process.on("unhandledRejection", (e) => { console.error("FAILED: " + (e?.stack || e)); finish(1); });

// A tab on a phone's screen, touch only.
async function phoneTab(ws) {
  const session = pageSession(ws);
  await watchPage(session);
  await session.send("Emulation.setDeviceMetricsOverride", phone);
  return session;
}
// The time between frames, noted by the page itself (a figure: printed, not judged).
const noteFrames = (s) => s.evaluate(`(() => {
  window.chillyFrames = [];
  let last = performance.now();
  const step = (t) => { chillyFrames.push(t - last); last = t; requestAnimationFrame(step); };
  requestAnimationFrame(step);
})()`);
async function printFrames(s, what) {
  const gaps = (await s.evaluate("chillyFrames")).slice(5).sort((a, b) => a - b);
  const at = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))];
  console.log(`${what}: ${gaps.length} frames, ${(1000 / at(0.5)).toFixed(0)} a second (median), ` +
              `99th percentile ${at(0.99).toFixed(1)} ms, largest ${gaps[gaps.length - 1].toFixed(1)} ms, ` +
              `${gaps.filter((g) => g > 20).length} longer than 20 ms`);
}
const soundState = (s) => s.evaluate("window.Module && Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'");
const settingOf = (text, key) => text.match(new RegExp(`"${key}":\\s*(-?\\d+)`))?.[1];

const address = await servePage(pageFolder);
const { ws, port, targetId } = await startChromium(chromium, join(work, "profile"), ["--headless", `--window-size=${phone.width},${phone.height}`]);

// The whole game, twice, by touch.
const first = await phoneTab(ws);
await openGame(first, address);
await noteFrames(first);
const soundBefore = await soundState(first);
let soundChecked = false;
const player = new WalkPlayer(first, {
  secondFinger: true,
  // Browsers allow sound only after a gesture: it starts at the first touch (the policy box's OK).
  onLine: async (n, words) => {
    if (soundChecked || words[0] !== "tap") return;
    soundChecked = true;
    let after = await soundState(first);
    for (const t0 = Date.now(); after !== "running" && Date.now() - t0 < 3000; after = await soundState(first)) await sleep(100);
    console.log(`sound: ${soundBefore} before the first touch, ${after} after it`);
    if (after !== "running") fail(`the sound did not start at the first touch (${soundBefore}, then ${after})`);
  },
});
await player.attach();
try {
  await player.playFile(walk);
} catch (e) {
  fail("the whole game in the page: " + e.message);
}
await printFrames(first, "the whole game");
await sleep(1000); // the store's write, begun at the last settings write, ends
const kept = await storedSettings(first);
if (settingOf(kept, "Concent") !== "1" || settingOf(kept, "lock") !== "1")
  fail("the store does not hold the grown-ups' answer and the unlocked milk bar: " + kept);

// The tab closed; no server and no network; the page again in a new tab.
await closeTab(port, targetId);
first.close();
const serverProcess = children.find((c) => c.spawnargs.some((a) => a.endsWith("serve.py")));
serverProcess.kill();
await new Promise((r) => (serverProcess.exitCode !== null || serverProcess.signalCode ? r() : serverProcess.on("exit", r)));
const tab = await openTab(port);
const again = await phoneTab(tab.ws);
await again.send("Network.emulateNetworkConditions", { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
await openGame(again, address);
if (!(await again.evaluate("!!navigator.serviceWorker.controller"))) fail("the offline worker does not serve the page");
if (await again.evaluate("navigator.onLine")) fail("the page thinks it is online");
const back = new WalkPlayer(again);
await back.attach();
try {
  await back.playFile(comeBack);
} catch (e) {
  fail("coming back offline: " + e.message);
}

for (const p of [...first.problems, ...again.problems]) fail("the console says: " + p);
console.log(failed ? "the whole game failed in the browser"
                   : "the whole game played twice by touch on a phone's screen; offline in a new tab the game came back where it was left");
again.close();
finish(failed ? 1 : 0);
