// Opens a page in headless Chromium and prints what its console says for a while, through the
// DevTools protocol (node 20: run with --experimental-websocket).
//   node --experimental-websocket tools/web/page-console.mjs URL [SECONDS] [WIDTHxHEIGHT]
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [url, seconds = "10", size = "1280x723"] = process.argv.slice(2);
if (!url) {
  console.error("usage: page-console.mjs URL [SECONDS] [WIDTHxHEIGHT]");
  process.exit(2);
}
const profile = mkdtempSync(join(tmpdir(), "chillypops-chromium-"));
const browser = spawn("chromium", ["--headless=new", "--no-sandbox", "--remote-debugging-port=0",
  `--user-data-dir=${profile}`, `--window-size=${size.replace("x", ",")}`, "--no-first-run",
  "--autoplay-policy=no-user-gesture-required", "about:blank"], { stdio: "ignore" });
const done = (code) => {
  browser.kill();
  setTimeout(() => { rmSync(profile, { recursive: true, force: true }); process.exit(code); }, 300);
};

const portFile = join(profile, "DevToolsActivePort");
const started = Date.now();
while (!existsSync(portFile)) {
  if (Date.now() - started > 15000) { console.error("chromium did not start"); done(1); }
  await new Promise((r) => setTimeout(r, 100));
}
await new Promise((r) => setTimeout(r, 200));
const port = readFileSync(portFile, "utf8").split("\n")[0];
const targets = await (await fetch(`http://127.0.0.1:${port}/json`)).json();
const page = targets.find((t) => t.type === "page");
const ws = new WebSocket(page.webSocketDebuggerUrl);
let id = 0;
const send = (method, params = {}) => ws.send(JSON.stringify({ id: ++id, method, params }));
const t0 = Date.now();
ws.onmessage = (m) => {
  const msg = JSON.parse(m.data);
  const at = ((Date.now() - t0) / 1000).toFixed(2).padStart(6);
  if (msg.method === "Runtime.consoleAPICalled")
    console.log(`${at} ${msg.params.type}: ${msg.params.args.map((a) => a.value ?? a.description).join(" ")}`);
  else if (msg.method === "Runtime.exceptionThrown")
    console.log(`${at} exception: ${msg.params.exceptionDetails.exception?.description ?? msg.params.exceptionDetails.text}`);
  else if (msg.method === "Log.entryAdded")
    console.log(`${at} ${msg.params.entry.level}: ${msg.params.entry.text}`);
};
ws.onopen = () => {
  send("Runtime.enable");
  send("Log.enable");
  send("Page.navigate", { url });
  setTimeout(() => done(0), Number(seconds) * 1000);
};
