// bench/web-first-frame.sh's browser part: GAME_FOLDER BARE_FOLDER TURNS.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const [gameFolder, bareFolder, turnsText = "7"] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const onPath = (n) => (process.env.PATH || "").split(":").map((d) => join(d, n)).find((f) => existsSync(f));
const chromium = onPath("chromium") || onPath("chromium-browser");
if (!chromium) { console.error("no chromium on PATH"); process.exit(1); }

async function serve(folder) {
  const server = spawn("python3", [join(here, "../tools/web/serve.py"), folder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const address = await new Promise((resolve) => {
    let text = "";
    server.stdout.on("data", (d) => { text += d; const m = text.match(/http:\/\/127\.0\.0\.1:\d+\//); if (m) resolve(m[0]); });
  });
  return { server, address };
}

// One fresh browser: a first visit and a reload, each timed to the console's line.
async function visits(address) {
  const profile = mkdtempSync(join(tmpdir(), "chillypops-bench-"));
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
  const said = [];
  ws.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.method === "Runtime.consoleAPICalled") said.push(msg.params.args.map((a) => a.value ?? a.description).join(" "));
    if (msg.method === "Runtime.exceptionThrown") said.push("exception: " + (msg.params.exceptionDetails.exception?.description ?? msg.params.exceptionDetails.text));
    if (msg.method === "Runtime.consoleAPICalled" && msg.params.args.some((a) => String(a.value).includes("first frame presented")) && seen) seen();
  };
  const send = (method, params = {}) => ws.send(JSON.stringify({ id: ++id, method, params }));
  send("Runtime.enable");
  const timed = async (go) => {
    const done = new Promise((r) => { seen = r; });
    const t0 = performance.now();
    go();
    // A visit that never says so is reported, not waited for forever.
    const late = setTimeout(() => { console.error(`no "first frame presented" after 20 s at ${address}; the page said:\n  ${said.slice(-12).join("\n  ")}`); process.exit(1); }, 20000);
    await done;
    clearTimeout(late);
    return performance.now() - t0;
  };
  const first = await timed(() => send("Page.navigate", { url: address }));
  await sleep(1500); // the offline worker keeps the files, the store the rasters
  const later = await timed(() => send("Page.reload", {}));
  ws.close();
  browser.kill();
  await sleep(300);
  rmSync(profile, { recursive: true, force: true });
  return { first, later };
}

const game = await serve(gameFolder), bare = await serve(bareFolder);
const rows = [];
for (let i = 0; i < Number(turnsText); ++i) {
  const g = await visits(game.address), b = await visits(bare.address);
  rows.push({ g, b });
  console.log(`turn ${i + 1}: game ${g.first.toFixed(0)} ms first visit, ${g.later.toFixed(0)} ms later; ` +
              `bare SDL2 ${b.first.toFixed(0)} ms, ${b.later.toFixed(0)} ms`);
}
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
console.log(`median of paired ratios: first visit ${median(rows.map((r) => r.g.first / r.b.first)).toFixed(2)}x ` +
            `(target at most 1.5x), later visits ${median(rows.map((r) => r.g.later / r.b.later)).toFixed(2)}x (target at most 1.2x)`);
console.log(`medians: game ${median(rows.map((r) => r.g.first)).toFixed(0)} / ${median(rows.map((r) => r.g.later)).toFixed(0)} ms, ` +
            `bare ${median(rows.map((r) => r.b.first)).toFixed(0)} / ${median(rows.map((r) => r.b.later)).toFixed(0)} ms`);
game.server.kill();
bare.server.kill();
process.exit(0);
