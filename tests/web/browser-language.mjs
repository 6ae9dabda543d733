// The page takes the browser's language: headless Chromium started in Arabic, Chinese and French
// opens the served page, and the game says in its log which language it speaks.
//   node --experimental-websocket browser-language.mjs PAGE_FOLDER
// Exits 77 when there is no Chromium.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [pageFolder] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const work = mkdtempSync(join(tmpdir(), "chillypops-language-"));
const onPath = (name) => (process.env.PATH || "").split(":").map((d) => join(d, name)).find((f) => existsSync(f));
const chromium = onPath("chromium") || onPath("chromium-browser");
if (!chromium) {
  console.log("no chromium on PATH: skipped");
  process.exit(77);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const children = [];
const finish = (code) => {
  for (const c of children) c.kill();
  setTimeout(() => { rmSync(work, { recursive: true, force: true }); process.exit(code); }, 300);
};
process.on("unhandledRejection", (e) => { console.error("FAILED: " + (e?.stack || e)); finish(1); });

const server = spawn("python3", [join(here, "../../tools/web/serve.py"), pageFolder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
children.push(server);
const address = await new Promise((resolve, reject) => {
  let text = "";
  server.stdout.on("data", (d) => {
    text += d;
    const m = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
    if (m) resolve(m[0]);
  });
  setTimeout(() => reject(new Error("the page server did not start")), 10000);
});

// The browser's language, and the language the game must pick from it.
const cases = [["ar", "ar"], ["zh-CN", "zh-Hans"], ["fr-CA", "fr"]];
let failed = false;
for (const [browserLang, expected] of cases) {
  const profile = join(work, browserLang);
  mkdirSync(profile);
  const flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--remote-debugging-port=0",
    `--lang=${browserLang}`, `--accept-lang=${browserLang}`, "about:blank"];
  if (process.getuid && process.getuid() === 0) flags.unshift("--no-sandbox"); // root has no sandbox
  const browser = spawn(chromium, flags, { stdio: "ignore" });
  children.push(browser);
  const portFile = join(profile, "DevToolsActivePort");
  for (const t0 = Date.now(); !existsSync(portFile); await sleep(100))
    if (Date.now() - t0 > 20000) throw new Error("chromium did not start");
  await sleep(200);
  const port = readFileSync(portFile, "utf8").split("\n")[0];
  const target = (await (await fetch(`http://127.0.0.1:${port}/json`)).json()).find((t) => t.type === "page");
  const ws = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((r) => { ws.onopen = r; });
  let said = null;
  ws.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.method !== "Runtime.consoleAPICalled") return;
    const text = msg.params.args.map((a) => a.value ?? a.description).join(" ");
    const found = text.match(/language: (\S+)/);
    if (found && said === null) said = found[1];
  };
  ws.send(JSON.stringify({ id: 1, method: "Runtime.enable" }));
  ws.send(JSON.stringify({ id: 2, method: "Page.navigate", params: { url: address } }));
  for (const t0 = Date.now(); said === null && Date.now() - t0 < 30000; ) await sleep(100);
  if (said !== expected) {
    console.error(`FAILED: a browser in ${browserLang}: the game speaks ${said ?? "nothing it said"}, not ${expected}`);
    failed = true;
  } else {
    console.log(`a browser in ${browserLang}: the game speaks ${said}`);
  }
  ws.close();
  browser.kill();
}
finish(failed ? 1 : 0);
