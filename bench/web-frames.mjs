// The page's frames over a play, in headless Chromium: PAGE_FOLDER (build-web/page). Plays the
// first start (the policy box, Play), the selection, the advert, the milking stage and Next to the
// mixing stage with touches, as tests/web/browser-play.mjs does but with no pictures taken (a
// screenshot holds the page's frames back), and prints what each of the game's frame functions
// took (its work, timed around the browser's call of it), the time between frames, and every
// frame over 17 ms with the tap it came after.
//   node --experimental-websocket bench/web-frames.mjs build-web/page
// FRAMES_PROFILE=FILE also keeps the play's CPU profile (DevTools' .cpuprofile; a build linked
// with --profiling-funcs names the game's functions in it).
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { children, findChromium, servePage, sleep, startChromium } from "../tests/web/chromium.mjs";

const [pageFolder = "build-web/page"] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.error("no chromium on PATH"); process.exit(1); }
const work = mkdtempSync(join(tmpdir(), "chillypops-frames-"));
const address = await servePage(pageFolder);
const { ws } = await startChromium(chromium, join(work, "profile"), ["--headless", "--window-size=1280,723"]);
let nextId = 0;
const waiting = new Map();
const lines = [];
ws.onmessage = (m) => {
  const msg = JSON.parse(m.data);
  if (msg.id && waiting.has(msg.id)) { waiting.get(msg.id)(msg.result); waiting.delete(msg.id); return; }
  if (msg.method === "Runtime.consoleAPICalled") lines.push(msg.params.args.map((a) => a.value ?? a.description).join(" "));
};
const send = (method, params = {}) => new Promise((r) => { const id = ++nextId; waiting.set(id, r); ws.send(JSON.stringify({ id, method, params })); });
const evaluate = async (expression) => (await send("Runtime.evaluate", { expression, returnByValue: true }))?.result?.value;
// Before the page's own scripts: each animation-frame call timed, and the time between them.
await send("Page.addScriptToEvaluateOnNewDocument", { source: `(() => {
  window.chillyWork = []; window.chillyGaps = []; let last = 0;
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => raf((t) => {
    const a = performance.now(); f(t); const b = performance.now();
    if (last) chillyGaps.push([a, a - last]); last = a; chillyWork.push([a, b - a]);
  });
})();` });
await send("Runtime.enable");
await send("Page.enable");
await send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
await send("Page.navigate", { url: address });
for (const t0 = Date.now(); !lines.some((l) => l.includes("Package Name IS")); await sleep(50))
  if (Date.now() - t0 > 30000) { console.error("the game did not start"); process.exit(1); }
const box = async () => JSON.parse(await evaluate("JSON.stringify(document.getElementById('canvas').getBoundingClientRect())"));
const pointOf = async (x, y) => { const b = await box(); const u = b.height / 10; return { x: b.x + b.width / 2 + x * u, y: b.y + b.height / 2 - y * u }; };
const touch = (type, points) => send("Input.dispatchTouchEvent", { type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 4, radiusY: 4, force: 1 })) });
const taps = [];
const noteTap = async (what) => taps.push([await evaluate("performance.now()"), what]);
const tap = async (x, y, what = "a tap") => { await noteTap(what); const p = await pointOf(x, y); await touch("touchStart", [p]); await sleep(80); await touch("touchEnd", []); };
const hold = async (x, y, ms, what) => { await noteTap(what); const p = await pointOf(x, y); await touch("touchStart", [p]); await sleep(ms); await touch("touchEnd", []); };
if (process.env.FRAMES_PROFILE) { await send("Profiler.enable"); await send("Profiler.setSamplingInterval", { interval: 200 }); await send("Profiler.start"); }
await sleep(2600);
await tap(0, -1.55, "the policy box's OK");
await sleep(1200);
await tap(-3.92, -2.45, "Play");
await sleep(1500);
await tap(-3.6, 0.35, "the first flavour");
await sleep(4700);
await tap(7.18, 3.64, "the advert's close button");
await sleep(3200);
await hold(-0.7, -2.2, 2500, "the cow milked");
await sleep(1600);
await tap(4.9, -3.05, "Next");
await sleep(2500);
if (process.env.FRAMES_PROFILE) (await import("node:fs")).writeFileSync(process.env.FRAMES_PROFILE, JSON.stringify((await send("Profiler.stop")).profile));
const work_ = (await evaluate("chillyWork")).slice(5);
const gaps = (await evaluate("chillyGaps")).slice(5);
const scenes = [[0, "the page opened"], ...taps];
const sorted = (xs) => xs.map((x) => x[1]).sort((a, b) => a - b);
const at = (s, q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
const w = sorted(work_), g = sorted(gaps);
console.log(`${w.length} frames: work median ${at(w, 0.5).toFixed(1)} ms, 99th percentile ${at(w, 0.99).toFixed(1)} ms, largest ${w[w.length - 1].toFixed(1)} ms; ` +
            `between frames median ${at(g, 0.5).toFixed(1)} ms (${(1000 / at(g, 0.5)).toFixed(0)} a second), largest ${g[g.length - 1].toFixed(1)} ms, ${g.filter((x) => x > 20).length} over 20 ms`);
for (const [t, ms] of work_.filter((x) => x[1] > 17)) {
  const before = scenes.filter((s) => s[0] <= t).pop();
  console.log(`  a frame of ${ms.toFixed(1)} ms at ${(t / 1000).toFixed(2)} s` + (before ? ` (${((t - before[0]) / 1000).toFixed(2)} s after "${before[1].slice(0, 70)}")` : ""));
}
// What the browser's store holds now (read before main at the next visit): the settings and
// the kept pictures.
const kept = await evaluate(`(() => { let files = 0, bytes = 0;
  const walk = (d) => { for (const n of FS.readdir(d)) { if (n === "." || n === "..") continue; const p = d + "/" + n;
    const st = FS.stat(p); if (FS.isDir(st.mode)) walk(p); else { ++files; bytes += st.size; } } };
  walk("/libsdl"); return [files, bytes]; })()`);
console.log(`the store: ${kept[0]} files, ${(kept[1] / 1048576).toFixed(1)} MB`);
// A later visit after that play: when its first frame function has run (from the navigation).
await sleep(1500);
for (let i = 0; i < 3; ++i) {
  await send("Page.reload", {});
  let first = null;
  for (const t0 = Date.now(); Date.now() - t0 < 20000 && !first; await sleep(50))
    first = await evaluate("window.chillyWork && chillyWork.length > 1 ? chillyWork[0][0] + chillyWork[0][1] : null");
  console.log(`a later visit after the play: the first frame drawn ${first ? first.toFixed(0) : "never"} ms after the navigation`);
  await sleep(1500);
}
for (const c of children) c.kill();
await sleep(300);
rmSync(work, { recursive: true, force: true });
process.exit(0);
