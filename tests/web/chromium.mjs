// What the browser tests share: the page served as any static host would, and headless Chromium
// with its DevTools socket. Every child started is kept in `children`, for the caller to stop.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const children = [];

// Chromium on PATH, or undefined.
export function findChromium() {
  const onPath = (name) => (process.env.PATH || "").split(":").map((d) => join(d, name)).find((f) => existsSync(f));
  return onPath("chromium") || onPath("chromium-browser");
}

// Serves `pageFolder` on 127.0.0.1; resolves to its address.
export async function servePage(pageFolder) {
  const server = spawn("python3", [join(here, "../../tools/web/serve.py"), pageFolder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  children.push(server);
  return new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (d) => {
      text += d;
      const m = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve(m[0]);
    });
    setTimeout(() => reject(new Error("the page server did not start")), 10000);
  });
}

// Starts headless Chromium on a fresh profile folder with `extraFlags`; resolves to the browser
// process and an open DevTools socket on its page.
export async function startChromium(chromium, profile, extraFlags = []) {
  mkdirSync(profile);
  const flags = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", `--user-data-dir=${profile}`, "--remote-debugging-port=0", ...extraFlags, "about:blank"];
  if (process.getuid && process.getuid() === 0) flags.unshift("--no-sandbox"); // root has no sandbox
  const browser = spawn(chromium, flags, { stdio: "ignore" });
  children.push(browser);
  const portFile = join(profile, "DevToolsActivePort");
  for (const t0 = Date.now(); !existsSync(portFile); await sleep(100))
    if (Date.now() - t0 > 20000) throw new Error("chromium did not start");
  await sleep(200);
  const port = readFileSync(portFile, "utf8").split("\n")[0];
  const target = (await (await fetch(`http://127.0.0.1:${port}/json`)).json()).find((t) => t.type === "page");
  const ws = await connect(target.webSocketDebuggerUrl);
  return { browser, ws, port, targetId: target.id };
}

async function connect(url) {
  const ws = new WebSocket(url);
  await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = reject; });
  return ws;
}

// A new tab on about:blank, and the DevTools socket on it.
export async function openTab(port) {
  const target = await (await fetch(`http://127.0.0.1:${port}/json/new?about:blank`, { method: "PUT" })).json();
  return { ws: await connect(target.webSocketDebuggerUrl), targetId: target.id };
}
// Closes a tab as a child's parent would (its page is gone, not reloaded).
export async function closeTab(port, targetId) {
  await fetch(`http://127.0.0.1:${port}/json/close/${targetId}`);
}

// The DevTools protocol over a page's socket: one call at a time, answers matched by id; the
// console's lines kept, and what counts as a problem (an error, an exception, a game line
// logged as an error) noted in `problems`.
export function pageSession(ws) {
  let nextId = 0;
  const waiting = new Map();
  const session = { consoleLines: [], problems: [] };
  ws.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.id && waiting.has(msg.id)) {
      const { resolve, reject } = waiting.get(msg.id);
      waiting.delete(msg.id);
      if (msg.error) reject(new Error(JSON.stringify(msg.error)));
      else resolve(msg.result);
      return;
    }
    if (msg.method === "Runtime.consoleAPICalled") {
      const text = msg.params.args.map((a) => a.value ?? a.description).join(" ");
      session.consoleLines.push(text);
      // The game's own errors reach the console as warnings prefixed by SDL's log.
      if (msg.params.type === "error" || /^ERROR:|CRITICAL:/.test(text)) session.problems.push(text);
    } else if (msg.method === "Runtime.exceptionThrown") {
      session.problems.push("exception: " + (msg.params.exceptionDetails.exception?.description ?? msg.params.exceptionDetails.text));
    } else if (msg.method === "Log.entryAdded" && msg.params.entry.level === "error") {
      session.problems.push(msg.params.entry.text + " " + (msg.params.entry.url || ""));
    }
  };
  session.send = (method, params = {}) => new Promise((resolve, reject) => {
    const id = ++nextId;
    waiting.set(id, { resolve, reject });
    ws.send(JSON.stringify({ id, method, params }));
  });
  session.evaluate = async (expression) => {
    const r = await session.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(expression.slice(0, 200) + ": " + (r.exceptionDetails.exception?.description ?? r.exceptionDetails.text));
    return r.result.value;
  };
  session.close = () => ws.close();
  return session;
}

// Turns on what the tests watch (the console, the log, the network) and touch.
export async function watchPage(session) {
  await session.send("Runtime.enable");
  await session.send("Log.enable");
  await session.send("Page.enable");
  await session.send("Network.enable");
  await session.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
}

// Opens the page (or reloads it) and waits until the game has started in it.
export async function openGame(session, address, { reload = false, timeoutMs = 30000 } = {}) {
  const lines = session.consoleLines.length;
  if (reload) await session.send("Page.reload", { ignoreCache: false });
  else await session.send("Page.navigate", { url: address });
  for (const t0 = Date.now(); ; await sleep(50)) {
    if (session.consoleLines.slice(lines).some((l) => l.includes("Package Name IS"))) return;
    if (Date.now() - t0 > timeoutMs) throw new Error("the game did not start in the page");
  }
}

// The game's settings file as the page's store holds it ("" when there is none).
export const storedSettings = (session) => session.evaluate(`(() => {
  const find = (dir) => {
    for (const name of FS.readdir(dir)) {
      if (name === "." || name === "..") continue;
      const path = dir + "/" + name;
      if (FS.isDir(FS.stat(path).mode)) { const f = find(path); if (f) return f; }
      else if (name === "settings.json") return path;
    }
    return "";
  };
  const file = find("/libsdl");
  return file ? FS.readFile(file, { encoding: "utf8" }) : "";
})()`);
