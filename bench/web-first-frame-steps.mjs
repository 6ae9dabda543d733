// Where a page's start goes: FOLDER [TURNS]. Serves FOLDER (a copy of build-web/page told to stop
// after its first frame, as bench/web-first-frame.sh makes it), opens it in headless Chromium
// (a first visit, then a reload) and prints, for each, the moments of the start from the
// navigation: the page's script, the module fetched and compiled, the content package fetched
// and in memory, the store read, main begun, the first frame presented (marks set by a script
// put in before the page's own, through the DevTools protocol).
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const [folder, turnsText = "3"] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const chromium = (process.env.PATH || "").split(":").map((d) => join(d, "chromium")).find((f) => existsSync(f));

// Runs in the page before its own scripts: marks on the module's way to main.
const marks = `(() => {
  const mark = (n) => { try { performance.mark("cp:" + n); } catch (e) {} };
  const wrap = (o, k, n) => { const f = o[k]; if (!f) return; o[k] = function (...a) { mark(n + " begun");
    const r = f.apply(this, a); if (r && r.then) r.then(() => mark(n + " done"), () => mark(n + " failed")); return r; }; };
  wrap(WebAssembly, "instantiateStreaming", "wasm streaming compile");
  wrap(WebAssembly, "instantiate", "wasm compile");
  wrap(WebAssembly, "compileStreaming", "wasm compileStreaming");
  let m;
  Object.defineProperty(window, "Module", { configurable: true, get: () => m, set: (v) => {
    m = v; mark("page script set Module");
    const pre = v.preRun || []; v.preRun = [() => mark("preRun"), ...(Array.isArray(pre) ? pre : [pre])];
    const print = v.print; v.print = (t) => { if (String(t).includes("first frame presented")) mark("first frame presented"); print && print(t); };
    let most = 0; const before = v.monitorRunDependencies; v.monitorRunDependencies = (left) => { if (before) before(left); if (left > most) { if (most === 0) mark("run dependencies begun"); most = left; } if (left === 0) mark("run dependencies none left (most " + most + ")"); };
    v.onRuntimeInitialized = () => mark("runtime ready, main called");
    const syncfs = () => { if (window.FS && FS.syncfs && !FS.syncfs.cp) { const s = FS.syncfs; FS.syncfs = function (p, cb) {
      if (p) mark("store read begun"); return s.call(this, p, (e) => { if (p) mark("store read done"); cb(e); }); }; FS.syncfs.cp = true; } };
    v.preRun.splice(1, 0, syncfs);
  } });
})();`;

async function visits(address) {
  const profile = mkdtempSync(join(tmpdir(), "chillypops-steps-"));
  const flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--remote-debugging-port=0",
    "--window-size=1280,723", "about:blank"];
  if (process.getuid() === 0) flags.unshift("--no-sandbox");
  const browser = spawn(chromium, flags, { stdio: "ignore" });
  const portFile = join(profile, "DevToolsActivePort");
  while (!existsSync(portFile)) await sleep(50);
  await sleep(200);
  const port = readFileSync(portFile, "utf8").split("\n")[0];
  const target = (await (await fetch(`http://127.0.0.1:${port}/json`)).json()).find((t) => t.type === "page");
  const ws = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((r) => { ws.onopen = r; });
  let id = 0, seen = null;
  const answers = new Map();
  ws.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.id && answers.has(msg.id)) { answers.get(msg.id)(msg.result); answers.delete(msg.id); }
    if (msg.method === "Runtime.consoleAPICalled" && msg.params.args.some((a) => String(a.value).includes("first frame presented")) && seen) seen();
  };
  const send = (method, params = {}) => new Promise((r) => { const n = ++id; answers.set(n, r); ws.send(JSON.stringify({ id: n, method, params })); });
  await send("Runtime.enable");
  await send("Page.enable");
  await send("Page.addScriptToEvaluateOnNewDocument", { source: marks });
  const report = async (name, go) => {
    const done = new Promise((r) => { seen = r; });
    await go();
    await done;
    await sleep(100);
    const r = await send("Runtime.evaluate", { returnByValue: true, expression: `(() => {
      const out = [];
      for (const e of performance.getEntriesByType("resource"))
        out.push([e.startTime, e.responseEnd, e.name.replace(location.origin + "/", "") + " " + (e.transferSize || 0) + " B" + (e.workerStart ? " (worker)" : "")]);
      for (const e of performance.getEntriesByType("mark")) out.push([e.startTime, null, e.name.slice(3)]);
      const n = performance.getEntriesByType("navigation")[0];
      out.push([n.responseEnd, null, "page answered"]); out.push([n.domContentLoadedEventEnd, null, "DOM content loaded"]);
      return out.sort((a, b) => a[0] - b[0]); })()` });
    console.log(name);
    for (const [at, end, what] of r.result.value)
      console.log(`  ${at.toFixed(1).padStart(7)} ms${end !== null ? " to " + end.toFixed(1).padStart(7) + " ms" : "              "}  ${what}`);
  };
  await report("first visit", () => send("Page.navigate", { url: address }));
  await sleep(1500);
  await report("later visit", () => send("Page.reload", {}));
  if (process.env.STEPS_AGAIN) { await sleep(1500); await report("third visit", () => send("Page.reload", {})); }
  ws.close();
  browser.kill();
  await sleep(300);
  rmSync(profile, { recursive: true, force: true });
}

const server = spawn("python3", [join(here, "../tools/web/serve.py"), folder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const address = await new Promise((resolve) => {
  let text = "";
  server.stdout.on("data", (d) => { text += d; const m = text.match(/http:\/\/127\.0\.0\.1:\d+\//); if (m) resolve(m[0]); });
});
for (let i = 0; i < Number(turnsText); ++i) await visits(address);
server.kill();
process.exit(0);
