// Checks in headless Chromium that the page works offline after its first visit: serves the page
// folder, opens it, waits for the offline worker to keep every file, stops the server, and opens
// the page again. Prints what it found; exits 1 when a file was not kept or the page did not load.
//   node --experimental-websocket tools/web/offline-check.mjs [PAGE_FOLDER]   (default build-web/page)
// It looks from a second tab of the same origin, since the game's own tab is busy with the game.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const folder = process.argv[2] ?? "build-web/page";
const here = dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = spawn("python3", [join(here, "serve.py"), folder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const address = await new Promise((resolve, reject) => {
  server.stdout.on("data", (d) => { const m = /http:\/\/[0-9.:]+\//.exec(String(d)); if (m) resolve(m[0]); });
  server.on("exit", () => reject(new Error("the server did not start")));
});

const profile = mkdtempSync(join(tmpdir(), "chillypops-offline-"));
const browser = spawn("chromium", ["--headless=new", "--no-sandbox", "--remote-debugging-port=0",
  `--user-data-dir=${profile}`, "--no-first-run", "about:blank"], { stdio: "ignore" });
let failed = false;
const finish = () => {
  browser.kill();
  server.kill();
  setTimeout(() => { rmSync(profile, { recursive: true, force: true }); process.exit(failed ? 1 : 0); }, 300);
};
const portFile = join(profile, "DevToolsActivePort");
for (let i = 0; !existsSync(portFile); ++i) {
  if (i > 150) { console.log("chromium did not start"); failed = true; finish(); }
  await sleep(100);
}
await sleep(300);
const port = readFileSync(portFile, "utf8").split("\n")[0];
const { webSocketDebuggerUrl } = await (await fetch(`http://127.0.0.1:${port}/json/version`)).json();
const ws = new WebSocket(webSocketDebuggerUrl);
let id = 0;
const waiting = new Map();
const send = (method, params = {}, sessionId) => new Promise((resolve) => {
  const n = ++id;
  waiting.set(n, resolve);
  ws.send(JSON.stringify({ id: n, method, params, sessionId }));
});
ws.onmessage = (m) => {
  const msg = JSON.parse(m.data);
  if (msg.id && waiting.has(msg.id)) { waiting.get(msg.id)(msg); waiting.delete(msg.id); }
};
await new Promise((r) => (ws.onopen = r));
const open = async (url) => {
  const { result } = await send("Target.createTarget", { url });
  return (await send("Target.attachToTarget", { targetId: result.targetId, flatten: true })).result.sessionId;
};
const evaluate = async (session, expression) =>
  (await send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true }, session)).result?.result?.value;

await open(address);
await sleep(8000); // the first visit: the worker installs and keeps the files
const look = await open(address + "icon.svg");
await sleep(1000);
const kept = await evaluate(look, `caches.keys().then(async (names) => ({ names,
  files: names.length ? (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname.slice(1)) : [] }))`);
const wanted = readdirSync(folder).filter((f) => f !== "sw.js" && !f.startsWith("."));
const missing = wanted.filter((f) => !kept?.files.includes(f));
console.log(`kept in ${kept?.names.join(", ") || "(no store)"}: ${kept?.files.length ?? 0} files` +
            (missing.length ? `; not kept: ${missing.join(", ")}` : "; every file of the page"));
if (missing.length || kept?.names.length !== 1) failed = true;

server.kill();
await sleep(500);
const bytes = await evaluate(look, "fetch('chillypops.wasm').then((r) => r.arrayBuffer()).then((b) => b.byteLength).catch((e) => String(e))");
console.log(`with the server stopped, the module comes in ${bytes} bytes`);
if (typeof bytes !== "number") failed = true;
await open(address);
await sleep(3000);
const pages = (await send("Target.getTargets")).result.targetInfos.filter((t) => t.type === "page" && t.url === address);
const loaded = pages.filter((t) => t.title === "Chilly Pops").length;
console.log(`the page opened again offline: ${loaded === pages.length ? "yes" : "no"}`);
if (loaded !== pages.length) failed = true;
finish();
