// Plays a walkthrough (docs/WALKTHROUGHS.md) in the game's page in a real browser, by touch, on
// the page's own clock: every place is asked of the running game (app/PageWalk.cpp: the headless
// runner's own rule for `NAME`, `X Y` and `AdClose`), every finger is a touch event of the
// DevTools protocol (Input.dispatchTouchEvent), and every `expect` line is checked in the page by
// the runner's own checks, as "true within a few seconds" (the page runs on a real clock).
//
// Time is the game's: `wait S` lasts S game seconds, `frames N` N of the page's frames, and while
// a scene change is on its way the script is held, as the headless runner holds it (those
// frames are not the script's). A full-screen advert (the page's adverts are filled, as in any
// window) is closed by its big button as soon as it opens, as a child closes it, unless the
// script taps `AdClose` itself. `restart` reloads the page (the store keeps the settings);
// `screenshot FILE` takes the canvas in the window's pixels. What a page cannot tell (which
// sound clips started) is counted and said, not checked.
//
// As a program, on a fresh headless Chromium:
//   node --experimental-websocket browser-walk.mjs PAGE_FOLDER WALK [WIDTHxHEIGHT] [--phone]
// (--phone: a phone's screen, three pixels to a point). Exits 77 when there is no Chromium.
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { children, findChromium, openGame, pageSession, servePage, sleep, startChromium, watchPage } from "./chromium.mjs";

// What the page is given: its frames counted as the script's clock, and the waits and checks
// that end after a frame.
const pageHelper = `(() => {
  if (window.chillyWalk) return;
  const ask = (line) => JSON.parse(Module.ccall("chilly_walk_query", "string", ["string"], [line]));
  const w = { frames: 0, time: 0, lastTime: null, held: false, state: ask("state"), waiters: [], ask };
  window.chillyWalk = w;
  const onFrame = () => {
    const s = ask("state");
    // A frame counts when no scene change held the script before it.
    if (w.lastTime !== null && !w.held) { w.frames++; w.time += s.time - w.lastTime; }
    w.lastTime = s.time;
    w.held = s.waiting;
    w.state = s;
    w.waiters = w.waiters.filter((f) => !f());
  };
  const before = Module.postMainLoop;
  Module.postMainLoop = () => { if (before) before(); onFrame(); };
  // While a finger strokes (w.stroking), a frame waits for its next move, as a real finger moves
  // in every frame: a busy machine may delay the moves, never leave frames without one. (No
  // move for half a second, and the frame runs all the same.)
  let moves = 0, seen = 0, lastFrame = performance.now();
  document.addEventListener("touchmove", () => { ++moves; }, { capture: true, passive: true });
  w.stroking = false;
  const beforePre = Module.preMainLoop;
  Module.preMainLoop = () => {
    if (beforePre && beforePre() === false) return false;
    if (w.stroking && moves === seen && performance.now() - lastFrame < 500) return false;
    seen = moves;
    lastFrame = performance.now();
    return true;
  };
  // Resolves with check()'s first answer that is not undefined, looked at now and after each
  // frame; or with {timeout: true} (also when the game has no frames any more).
  const until = (check, timeoutMs) => new Promise((resolve) => {
    let done = false;
    const end = (r) => { if (!done) { done = true; resolve(r); } return true; };
    const now = check();
    if (now !== undefined) return end(now);
    const timer = setTimeout(() => end({ timeout: true, state: w.state }), timeoutMs);
    w.waiters.push(() => {
      if (done) return true;
      const r = check();
      if (r === undefined) return false;
      clearTimeout(timer);
      return end(r);
    });
  });
  // The script's frames or game seconds from now, once no scene change holds it; with
  // stopAtAdvert, it stops early when a full-screen advert covers the game and says how much
  // is left.
  w.wait = ({ frames = 0, seconds = 0, stopAtAdvert = false }) => {
    const f0 = w.frames, t0 = w.time;
    const eps = 0.008; // half a frame: the headless runner rounds a wait to whole frames
    return until(() => {
      const left = { frames: Math.max(0, f0 + frames - w.frames), seconds: Math.max(0, t0 + seconds - w.time) };
      if (!w.state.game) return { ended: true };
      if (stopAtAdvert && w.state.advert && (left.frames > 0 || left.seconds > eps)) return { advert: true, left };
      if (w.held || left.frames > 0 || left.seconds > eps) return undefined;
      return { done: true, time: w.time };
    }, 15000 + 3000 * (seconds + frames / 30));
  };
  // An expect line: true now, or after a frame within timeoutMs.
  w.expect = (line, timeoutMs) => {
    let last;
    return until(() => {
      last = ask(line);
      return last.error === undefined ? last : undefined;
    }, timeoutMs).then((r) => (r.timeout ? last : r));
  };
  // A place of the script in the page's points (CSS pixels): what a finger touches.
  w.place = (words) => {
    const p = ask("place " + words);
    if (p.error !== undefined) return p;
    const box = Module.canvas.getBoundingClientRect();
    return { x: box.left + p.x * box.width / w.state.width, y: box.top + p.y * box.height / w.state.height, used: p.used };
  };
  w.pointsPerPixel = () => Module.canvas.getBoundingClientRect().width / w.state.width;
})()`;

// Splits a line into words as the headless runner does ("double quotes" keep spaces, # starts a
// comment outside them).
export function splitWords(line) {
  const words = [];
  let word = "", quoted = false, inWord = false;
  for (const c of line) {
    if (quoted) {
      if (c === '"') quoted = false;
      else word += c;
    } else if (c === '"') { quoted = true; inWord = true; }
    else if (c === "#") break;
    else if (c === " " || c === "\t" || c === "\r") { if (inWord) words.push(word); word = ""; inWord = false; }
    else { word += c; inWord = true; }
  }
  if (inWord) words.push(word);
  return words;
}
const quote = (w) => (/[\s#"]/.test(w) || w === "" ? `"${w}"` : w);
const number = (text) => {
  const v = Number(text);
  if (text === undefined || text === "" || !Number.isFinite(v)) throw new Error(`"${text}" is not a number`);
  return v;
};

export class WalkPlayer {
  // options: expectSeconds (how long an expect may take to come true, 5), secondFinger (a second
  // finger put down, moved and lifted while the first is held through a wait), shotFile (where
  // a screenshot line's FILE is saved), onRestart (what `restart` does; a reload by default),
  // onLine (called after each line with its number and words), log.
  constructor(session, options = {}) {
    this.s = session;
    this.options = options;
    this.log = options.log ?? ((line) => console.log(line));
    this.expectMs = 1000 * (options.expectSeconds ?? 5);
    this.finger = null; // where the finger is while it is down
    this.advertsClosed = 0;
    this.unchecked = new Map();
    this.steps = 0;
  }

  // Gives the page its helper; after each start of the game (a reload, a new tab).
  async attach() { await this.s.evaluate(pageHelper); }

  async playFile(file) {
    return this.playText(readFileSync(file, "utf8"), file);
  }

  // Plays the script; throws at the first failed line, naming it as the headless runner does.
  async playText(text, label) {
    this.closeAdverts = !/\bAdClose\b/.test(text);
    const lines = text.split("\n");
    const t0 = Date.now();
    this.gameSeconds = 0;
    this.steps = 0;
    this.mark = await this.s.evaluate("chillyWalk.time");
    const trace = !!process.env.CHILLY_WALK_TRACE;
    for (let i = 0; i < lines.length; ++i) {
      const words = splitWords(lines[i]);
      if (!words.length) continue;
      try {
        if (trace) this.log(`${label}:${i + 1} at ${(await this.s.evaluate("chillyWalk.time")).toFixed(3)}: ${lines[i].trim()}`);
        const ended = await this.step(words);
        ++this.steps;
        if (this.options.onLine) await this.options.onLine(i + 1, words);
        if (ended) { this.log(`${label}:${i + 1}: the game ended; the walk ends here`); break; }
      } catch (e) {
        throw new Error(`${label}:${i + 1}: ${lines[i].trim()}\n  ${e.message}`);
      }
    }
    const end = await this.s.evaluate("window.chillyWalk ? chillyWalk.time : 0");
    if (Number.isFinite(end - this.mark)) this.gameSeconds += end - this.mark;
    const notes = [...this.unchecked].map(([what, n]) => `${n} "expect ${what}" not checked (a page does not note which clips start)`);
    this.log(`${label}: ${this.steps} steps passed in ${this.gameSeconds.toFixed(1)} game seconds, ${((Date.now() - t0) / 1000).toFixed(1)} s on the clock` +
             (this.advertsClosed ? `; ${this.advertsClosed} full-screen advert(s) closed by their button` : "") +
             (notes.length ? "; " + notes.join(", ") : ""));
  }

  async page(expression) { return this.s.evaluate(expression); }

  // Waits for the script's frames or seconds; an advert that opens meanwhile is closed first.
  async wait(frames, seconds) {
    for (let left = { frames, seconds }; ;) {
      const stopAtAdvert = this.closeAdverts && !this.finger && !this.closing;
      const r = await this.page(`chillyWalk.wait(${JSON.stringify({ ...left, stopAtAdvert })})`);
      if (r.timeout) {
        if (!(await this.page(`chillyWalk.ask("state")`)).game) return true; // the game has ended
        throw new Error(`the page made no frames for the script (${JSON.stringify(r.state)})`);
      }
      if (r.ended) return true;
      if (!r.advert) return false;
      await this.closeAdvert();
      left = r.left;
    }
  }
  async closeAdvert() {
    ++this.advertsClosed;
    await this.down(await this.place(["AdClose"], 0));
    await this.wait(1, 0);
    await this.up();
    this.closing = true; // the advert closes in this frame: no second tap on it
    await this.wait(1, 0);
    this.closing = false;
  }
  async place(words, at) {
    const p = await this.page(`chillyWalk.place(${JSON.stringify(words.slice(at).map(quote).join(" "))})`);
    if (p.error !== undefined) throw new Error(p.error);
    return p;
  }
  touch(type, points) {
    return this.s.send("Input.dispatchTouchEvent", {
      type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }
  async down(p) {
    await this.touch(this.finger ? "touchMove" : "touchStart", [p]);
    this.finger = p;
  }
  async up() {
    if (this.finger) await this.touch("touchEnd", []);
    this.finger = null;
  }
  async beforePointer() {
    if (this.closeAdverts && !this.finger && (await this.page("chillyWalk.state.advert"))) await this.closeAdvert();
  }

  // Presses at `from`, moves along at(k) for k up to 1 over `seconds`, releases. The finger
  // moves in every frame, as a real one does: the moves are sent at twice the display's pace
  // without waiting for each to be taken (a browser hands a touch's moves to the page once a
  // frame, so one waited for costs frames), and meanwhile a frame of the page waits for a move
  // (chillyWalk.stroking). The stroke is timed by the clock.
  async stroke(from, seconds, at) {
    await this.down(from);
    await this.wait(1, 0);
    const t0 = performance.now();
    const sent = [];
    await this.page("chillyWalk.stroking = true");
    try {
      for (let k = 0; k < 1;) {
        await sleep(1000 / 120);
        k = seconds > 0 ? Math.min(1, ((performance.now() - t0) / 1000 + 1 / 60) / seconds) : 1;
        this.finger = at(k);
        sent.push(this.touch("touchMove", [this.finger]));
        if (sent.length > 4) await sent[sent.length - 5]; // never far ahead of the page
      }
      await Promise.all(sent);
    } finally {
      await this.page("chillyWalk.stroking = false");
    }
    if (process.env.CHILLY_WALK_TRACE) this.log(`  ${sent.length} moves in ${((performance.now() - t0) / 1000).toFixed(2)} s`);
    await this.wait(1, 0);
    await this.up();
    await this.wait(1, 0);
  }

  // A wait with the finger held: a second finger comes down, moves and lifts meanwhile; the game
  // must take none of it.
  async heldWait(seconds) {
    const p = this.finger, other = { x: p.x + 40, y: p.y + 20 };
    const pair = (q) => [{ ...p, id: 0 }, { ...q, id: 1 }];
    const send = (type, points) => this.s.send("Input.dispatchTouchEvent", {
      type, touchPoints: points.map((q) => ({ x: q.x, y: q.y, id: q.id, radiusX: 4, radiusY: 4, force: 1 })),
    });
    await this.wait(0, seconds / 3);
    await send("touchStart", pair(other));
    await send("touchMove", pair({ x: other.x + 30, y: other.y + 10 }));
    await this.wait(0, seconds / 3);
    await send("touchMove", [{ ...p, id: 0 }]); // lifted: no longer listed
    return this.wait(0, seconds / 3);
  }

  // One line; true when the game has ended.
  async step(w) {
    const cmd = w[0];
    switch (cmd) {
    case "wait": {
      const seconds = number(w[1]);
      if (this.finger && this.options.secondFinger && seconds >= 0.6) return this.heldWait(seconds);
      return this.wait(0, seconds);
    }
    case "frames": return this.wait(Math.trunc(number(w[1])), 0);
    case "press": case "move": case "tap": {
      if (cmd !== "move") await this.beforePointer();
      const p = await this.place(w, 1);
      if (cmd !== "move" || this.finger) await this.down(p); // a finger does not hover: a move without it goes nowhere
      if (await this.wait(1, 0)) return true;
      if (cmd !== "tap") return false;
      await this.up();
      return this.wait(1, 0);
    }
    case "release":
      await this.up();
      return this.wait(1, 0);
    case "tapnumber": {
      const r = await this.page(`chillyWalk.ask(${JSON.stringify("digits " + quote(w[1] ?? ""))})`);
      if (r.error !== undefined) throw new Error(r.error);
      for (const digit of r.digits) if (await this.step(["tap", w[2] + digit])) return true;
      return false;
    }
    case "drag": {
      await this.beforePointer();
      const from = await this.place(w, 1);
      const to = await this.place(w, 1 + from.used);
      const seconds = w[1 + from.used + to.used] !== undefined ? number(w[1 + from.used + to.used]) : 0.5;
      await this.stroke(from, seconds, (k) => ({ x: from.x + (to.x - from.x) * k, y: from.y + (to.y - from.y) * k }));
      return false;
    }
    case "turn": {
      await this.beforePointer();
      const centre = await this.place(w, 1);
      const next = 1 + centre.used;
      const turns = number(w[next]);
      const seconds = w[next + 1] !== undefined ? number(w[next + 1]) : 1;
      const radius = w[next + 2] !== undefined ? number(w[next + 2]) : 0.6;
      const unit = await this.page(`chillyWalk.ask("unit")`);
      if (unit.error !== undefined) throw new Error(unit.error);
      const r = radius * unit.unit * (await this.page("chillyWalk.pointsPerPixel()"));
      // Counter-clockwise on the screen, whose y grows downwards in the page.
      const at = (k) => ({ x: centre.x + Math.cos(2 * Math.PI * turns * k) * r, y: centre.y - Math.sin(2 * Math.PI * turns * k) * r });
      await this.stroke(at(0), seconds, at);
      return false;
    }
    case "back": // the browser's back: the page makes it the game's back key
      await this.page(`new Promise((resolve) => { addEventListener("popstate", () => resolve(), { once: true }); history.back(); })`);
      return this.wait(1, 0);
    case "screenshot": {
      if (!w[1]) throw new Error("screenshot needs a file");
      const file = this.options.shotFile ? this.options.shotFile(w[1]) : w[1];
      const box = await this.page("JSON.parse(JSON.stringify(Module.canvas.getBoundingClientRect()))");
      const size = await this.page("[chillyWalk.state.width, window.devicePixelRatio]");
      const r = await this.s.send("Page.captureScreenshot", {
        format: "png", clip: { x: box.x, y: box.y, width: box.width, height: box.height, scale: size[0] / box.width / size[1] },
      });
      writeFileSync(file, Buffer.from(r.data, "base64"));
      return false;
    }
    case "expect": {
      const line = w.map(quote).join(" ");
      const r = await this.page(`chillyWalk.expect(${JSON.stringify(line)}, ${this.expectMs})`);
      if (r.unchecked !== undefined) {
        const what = w[1] === "sound" || w[1] === "nosound" || w[1] === "heard" ? w[1] : line;
        this.unchecked.set(what, (this.unchecked.get(what) ?? 0) + 1);
        return false;
      }
      if (r.error !== undefined) throw new Error(r.error + ` (for ${this.expectMs / 1000} s)`);
      return false;
    }
    case "restart":
      await this.up();
      this.gameSeconds += (await this.page("chillyWalk.time")) - this.mark;
      this.mark = 0;
      if (this.options.onRestart) await this.options.onRestart();
      else {
        await sleep(500); // the store's write, begun at the last settings write, ends
        await openGame(this.s, null, { reload: true });
      }
      await this.attach();
      return false;
    default:
      throw new Error(`unknown command "${cmd}"`);
    }
  }
}

// As a program: one walk in a fresh headless Chromium.
if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [pageFolder, walk, ...rest] = process.argv.slice(2);
  const phone = rest.includes("--phone");
  const size = rest.find((a) => /^\d+x\d+$/.test(a)) ?? (phone ? "844x390" : "1280x723");
  const [width, height] = size.split("x").map(Number);
  const chromium = findChromium();
  if (!chromium) { console.log("no chromium on PATH: skipped"); process.exit(77); }
  const work = mkdtempSync(join(tmpdir(), "chillypops-walk-"));
  const finish = (code) => {
    for (const c of children) c.kill();
    setTimeout(() => { rmSync(work, { recursive: true, force: true }); process.exit(code); }, 300);
  };
  process.on("unhandledRejection", (e) => { console.error("FAILED: " + (e?.stack || e)); finish(1); });
  const address = await servePage(pageFolder);
  const { ws } = await startChromium(chromium, join(work, "profile"), ["--headless", `--window-size=${width},${height}`]);
  const session = pageSession(ws);
  await watchPage(session);
  if (phone) await session.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 3, mobile: true });
  await openGame(session, address);
  const player = new WalkPlayer(session);
  await player.attach();
  try {
    await player.playFile(walk);
  } catch (e) {
    console.error("walk FAILED at " + e.message);
    finish(1);
  }
  for (const p of session.problems) console.error("the console says: " + p);
  finish(session.problems.length ? 1 : 0);
}
