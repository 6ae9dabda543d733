// The page takes the browser's language: headless Chromium started in Arabic, Chinese and French
// opens the served page, and the game says in its log which language it speaks (after fetching
// the font of its script, where Quicksand lacks it).
//   node --experimental-websocket browser-language.mjs PAGE_FOLDER
// Exits 77 when there is no Chromium.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import { children, findChromium, servePage, sleep, startChromium } from "./chromium.mjs";

const [pageFolder] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), "chillypops-language-"));
const chromium = findChromium();
if (!chromium) {
  console.log("no chromium on PATH: skipped");
  process.exit(77);
}
const finish = (code) => {
  for (const c of children) c.kill();
  setTimeout(() => { rmSync(work, { recursive: true, force: true }); process.exit(code); }, 300);
};
process.on("unhandledRejection", (e) => { console.error("FAILED: " + (e?.stack || e)); finish(1); });

const address = await servePage(pageFolder);

// The browser's language, and the language the game must pick from it.
// A language whose script Quicksand lacks has its font fetched for it (fonts-CODE.js) before the
// game says it speaks it; one in Latin letters fetches none.
const cases = [["ar", "ar", "fonts-ar.js"], ["zh-CN", "zh-Hans", "fonts-zh-Hans.js"], ["fr-CA", "fr", null]];
let failed = false;
for (const [browserLang, expected, font] of cases) {
  const { browser, ws } = await startChromium(chromium, join(work, browserLang),
    ["--headless=new", `--lang=${browserLang}`, `--accept-lang=${browserLang}`]);
  let said = null;
  const fontsAsked = [];
  let fontBeforeSaid = false;
  ws.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.method === "Network.requestWillBeSent") {
      const file = new URL(msg.params.request.url).pathname.split("/").pop();
      if (file.startsWith("fonts-")) fontsAsked.push(file);
      return;
    }
    if (msg.method !== "Runtime.consoleAPICalled") return;
    const text = msg.params.args.map((a) => a.value ?? a.description).join(" ");
    const found = text.match(/language: (\S+)/);
    if (found && said === null) {
      said = found[1];
      fontBeforeSaid = font !== null && fontsAsked.includes(font);
    }
  };
  ws.send(JSON.stringify({ id: 1, method: "Runtime.enable" }));
  ws.send(JSON.stringify({ id: 3, method: "Network.enable" }));
  ws.send(JSON.stringify({ id: 2, method: "Page.navigate", params: { url: address } }));
  for (const t0 = Date.now(); said === null && Date.now() - t0 < 30000; ) await sleep(100);
  if (said !== expected) {
    console.error(`FAILED: a browser in ${browserLang}: the game speaks ${said ?? "nothing it said"}, not ${expected}`);
    failed = true;
  } else if (font !== null && !fontBeforeSaid) {
    console.error(`FAILED: a browser in ${browserLang}: the game speaks ${said} without having fetched ${font} (asked: ${fontsAsked.join(", ") || "none"})`);
    failed = true;
  } else if (font === null && fontsAsked.length) {
    console.error(`FAILED: a browser in ${browserLang}: ${fontsAsked.join(", ")} fetched for a language in Latin letters`);
    failed = true;
  } else {
    console.log(`a browser in ${browserLang}: the game speaks ${said}${font ? ", its font " + font + " fetched first" : ""}`);
  }
  ws.close();
  browser.kill();
}

// Offline: a browser that played in English and then speaks Arabic with no network has never
// fetched the Arabic font: the game stays in English, says so, and goes on. Online again it
// fetches the font and speaks Arabic; offline once more the offline worker gives the font back.
{
  // Its own server, stopped for "offline" (a network emulated offline still lets the offline
  // worker's own fetches through) and started again on the same port (the worker's origin).
  const own = await servePage(pageFolder);
  let server = children[children.length - 1];
  const port = new URL(own).port;
  const serve = async (on) => {
    if (!on) { server.kill(); await sleep(300); return; }
    server = spawn("python3", [join(dirname(fileURLToPath(import.meta.url)), "../../tools/web/serve.py"), pageFolder, port],
                   { stdio: "ignore" });
    children.push(server);
    await sleep(500);
  };
  const { browser, ws } = await startChromium(chromium, join(work, "offline"), ["--headless=new", "--lang=en-US"]);
  let nextId = 0;
  const waiting = new Map();
  const lines = [];
  ws.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.id && waiting.has(msg.id)) {
      const w = waiting.get(msg.id);
      waiting.delete(msg.id);
      if (msg.error) w.reject(new Error(msg.error.message)); else w.resolve(msg.result);
      return;
    }
    if (msg.method === "Runtime.consoleAPICalled")
      lines.push(msg.params.args.map((a) => a.value ?? a.description).join(" "));
  };
  const send = (method, params = {}) => new Promise((resolve, reject) => {
    const id = ++nextId;
    waiting.set(id, { resolve, reject });
    ws.send(JSON.stringify({ id, method, params }));
  });
  const evaluate = async (expression) =>
    (await send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true })).result.value;
  const waitFor = async (pattern, ms = 30000) => {
    for (const t0 = Date.now(); Date.now() - t0 < ms; await sleep(100)) {
      const line = lines.find((l) => pattern.test(l));
      if (line) return line;
    }
    return null;
  };
  let online = true;
  const visit = async (acceptLanguage, offline) => {
    lines.length = 0;
    if (online === offline) await serve(!offline);
    online = !offline;
    await send("Network.setUserAgentOverride", { userAgent: await evaluate("navigator.userAgent"), acceptLanguage });
    await send("Page.navigate", { url: own });
  };
  const check = (ok, what) => {
    if (!ok) { console.error("FAILED: " + what + "\n  " + lines.join("\n  ")); failed = true; }
    else console.log(what);
  };
  await send("Runtime.enable");
  await send("Network.enable");
  await visit("en-US", false);
  // The offline worker keeps the page's files once the first frame is there.
  let kept = false;
  for (const t0 = Date.now(); !kept && Date.now() - t0 < 30000; await sleep(200))
    kept = await evaluate(`caches.keys().then((n) => n.length > 0 && !!navigator.serviceWorker.controller)`);
  check(kept, "the offline worker keeps the page");
  await visit("ar", true);
  const missing = await waitFor(/language ar: its letters cannot be fetched/);
  check(missing !== null && !lines.some((l) => /language: ar/.test(l)),
        "offline and never fetched: the game stays in English and says so");
  await sleep(1000);
  // Its frames run (the start went on without the font).
  check(await evaluate("typeof Browser === 'object' && !!Browser.mainLoop.func"), "offline and never fetched: the game goes on");
  await visit("ar", false);
  check((await waitFor(/language: ar/)) !== null, "online again: the game fetches the Arabic font and speaks Arabic");
  await sleep(1500); // the offline worker keeps the font package as it comes
  await visit("ar", true);
  check((await waitFor(/language: ar/)) !== null, "offline after that: the offline worker's Arabic font, and the game speaks Arabic");
  ws.close();
  browser.kill();
}
finish(failed ? 1 : 0);
