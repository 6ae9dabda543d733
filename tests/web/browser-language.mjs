// The page takes the browser's language: headless Chromium started in Arabic, Chinese and French
// opens the served page, and the game says in its log which language it speaks (after fetching
// the font of its script, where Quicksand lacks it).
//   node --experimental-websocket browser-language.mjs PAGE_FOLDER
// Exits 77 when there is no Chromium.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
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
finish(failed ? 1 : 0);
