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
  const ws = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((r) => { ws.onopen = r; });
  return { browser, ws };
}
