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

// Offline, each browser with a fresh profile, visit after visit. Its own server is stopped for
// "offline" (a network emulated offline still lets the offline worker's own fetches through) and
// started again on the same port (the worker's origin).
const own = await servePage(pageFolder);
let server = children[children.length - 1];
let online = true;
const serve = async (on) => {
  if (on === online) return;
  online = on;
  if (!on) { server.kill(); await sleep(300); return; }
  server = spawn("python3", [join(dirname(fileURLToPath(import.meta.url)), "../../tools/web/serve.py"), pageFolder,
                             new URL(own).port], { stdio: "ignore" });
  children.push(server);
  await sleep(500);
};
// Each visit: the browser's language, online or not, the line the game must say, and what it is.
async function visits(profile, steps) {
  const { browser, ws } = await startChromium(chromium, join(work, profile), ["--headless=new", "--lang=en-US"]);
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
  const waitFor = async (pattern, ms) => {
    for (const t0 = Date.now(); Date.now() - t0 < ms; await sleep(100))
      if (lines.some((l) => pattern.test(l))) return true;
    return false;
  };
  await send("Runtime.enable");
  for (const [acceptLanguage, isOnline, says, what] of steps) {
    lines.length = 0;
    await serve(isOnline);
    await send("Network.setUserAgentOverride", { userAgent: await evaluate("navigator.userAgent"), acceptLanguage });
    await send("Page.navigate", { url: own });
    let ok = await waitFor(says, 30000);
    if (ok && says.source.includes("cannot be fetched")) {
      await sleep(1000);
      // It stays in English, and its frames run (the start went on without the font).
      ok = !lines.some((l) => /language: ar/.test(l)) && (await evaluate("typeof Browser === 'object' && !!Browser.mainLoop.func"));
    }
    if (isOnline) {
      // The offline worker keeps the page, and the language's packages as they come.
      await sleep(1500);
      ok = ok && (await evaluate("caches.keys().then((n) => n.length > 0 && !!navigator.serviceWorker.controller)"));
    }
    if (!ok) { console.error(`FAILED: ${profile}: ${what}\n  ` + lines.join("\n  ")); failed = true; }
    else console.log(`${profile}: ${what}`);
  }
  ws.close();
  browser.kill();
}
// Played in English, then in Arabic with no network: never fetched, the Arabic font is not to be
// had; the game stays in English, says so and goes on. Online again it fetches the font; offline
// once more the offline worker gives it back.
await visits("english-first", [
  ["en-US", true, /window: /, "a visit in English"],
  ["ar", false, /language ar: its letters cannot be fetched/, "offline, never fetched: the game stays in English and says so, and goes on"],
  ["ar", true, /language: ar/, "online again: the Arabic font fetched, the game speaks Arabic"],
  ["ar", false, /language: ar/, "offline after that: the offline worker's Arabic font, the game speaks Arabic"],
]);
// A first visit in Arabic fetches the font before the offline worker looks after the page: it is
// kept all the same, and a visit offline speaks Arabic.
await visits("arabic-first", [
  ["ar", true, /language: ar/, "a first visit in Arabic"],
  ["ar", false, /language: ar/, "offline after it: the game speaks Arabic, the font from the offline worker"],
]);
finish(failed ? 1 : 0);
