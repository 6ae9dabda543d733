// Checks in headless Chromium that the page works offline after its first visit: serves a copy of
// the page folder, opens it, waits for the offline worker to keep every file (but the languages'
// voices and fonts, kept as the page asks for them); then puts a newer
// build in its place (page.js changed), opens the page again and finds only the newer build's
// store; then stops the server and opens the page once more. Prints what it found; exits 1 when a
// file was not kept, an old store stayed, or the page did not load offline.
//   node --experimental-websocket tools/web/offline-check.mjs [PAGE_FOLDER]   (default build-web/page)
// It looks from a second tab of the same origin, since the game's own tab is busy with the game.
import { spawn } from "node:child_process";
import { appendFileSync, cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const work = mkdtempSync(join(tmpdir(), "chillypops-offline-"));
const folder = join(work, "page");
cpSync(process.argv[2] ?? "build-web/page", folder, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = spawn("python3", [join(here, "serve.py"), folder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const address = await new Promise((resolve, reject) => {
  server.stdout.on("data", (d) => { const m = /http:\/\/[0-9.:]+\//.exec(String(d)); if (m) resolve(m[0]); });
  server.on("exit", () => reject(new Error("the server did not start")));
});

const profile = join(work, "profile");
const browser = spawn("chromium", ["--headless=new", "--no-sandbox", "--remote-debugging-port=0",
  `--user-data-dir=${profile}`, "--no-first-run", "about:blank"], { stdio: "ignore" });
let failed = false;
const finish = () => {
  browser.kill();
  server.kill();
  setTimeout(() => { rmSync(work, { recursive: true, force: true }); process.exit(failed ? 1 : 0); }, 300);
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
// A language's voices and font are kept when the page asks for them (this browser speaks English): not here.
const wanted = readdirSync(folder).filter((f) => f !== "sw.js" && !f.startsWith(".") && !f.startsWith("voices-") && !f.startsWith("fonts-"));
const missing = wanted.filter((f) => !kept?.files.includes(f));
console.log(`kept in ${kept?.names.join(", ") || "(no store)"}: ${kept?.files.length ?? 0} files` +
            (missing.length ? `; not kept: ${missing.join(", ")}` : "; every file of the page"));
if (missing.length || kept?.names.length !== 1) failed = true;

// A newer build: another page.js, so another store name.
const shell = join(work, "shell");
cpSync(join(here, "page"), shell, { recursive: true });
appendFileSync(join(shell, "page.js"), "// a newer build\n");
execFileSync(join(here, "make-page.sh"), [folder, shell, join(here, "../../packaging/chillypops.svg")]);
await open(address);
await sleep(6000);
// The game's tab looks for a newer build as it opens (page.js), but while the desktop's blocking
// loop holds that tab it gets no further than the game's start: until the frame loop exists, the
// second tab asks in its place.
await evaluate(look, "navigator.serviceWorker.getRegistration().then((r) => r.update())");
await sleep(3000);
const after = await evaluate(look, "caches.keys()");
const fresh = after?.length === 1 && after[0] !== kept?.names[0];
console.log(`after a newer build: ${after?.join(", ")} (${fresh ? "the old store is gone" : "NOT replaced"})`);
if (!fresh) failed = true;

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
