// The page's pictures, its back gesture, a reload and its end, in a real browser: headless
// Chromium at the desktop's window size plays tests/web/moments.walk in the served page by touch
// (tests/web/browser-walk.mjs: the first start's policy box, the selection, the advert, the
// milking stage with a second finger put down meanwhile, the mixing stage, the browser's back
// opening the go-home box while the page stays, a reload finding the settings kept); the
// desktop build plays the same walk headless, and each moment's pictures are compared (PSNR,
// ffmpeg). Then the exit box's Yes ends the game, and the page's play-again button starts it
// anew. The console shows no error all along. (The whole game, offline and on a phone's screen:
// browser-whole-game.mjs.)
//   node --experimental-websocket browser-play.mjs PAGE_FOLDER WALK DESKTOP_GAME CONTENT
// DESKTOP_GAME may be "" (no comparison of pictures). Exits 77 when there is no Chromium.
// CHILLY_BROWSER_SHOTS=FOLDER keeps the pictures; CHILLY_PHONE_SHOT=FILE also takes the page
// at a phone's size (844x390, three pixels to a point) at the milking stage, for the README.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { WalkPlayer } from "./browser-walk.mjs";
import { children, findChromium, openGame, pageSession, servePage, sleep, startChromium, storedSettings,
  watchPage } from "./chromium.mjs";

const [pageFolder, walk, desktopGiven = "", contentGiven = ""] = process.argv.slice(2);
const [desktopGame, content] = [desktopGiven && resolve(desktopGiven), contentGiven && resolve(contentGiven)];
const work = mkdtempSync(join(tmpdir(), "chillypops-browser-"));
const limitDb = 20; // the same moment, timed by a real clock: idle animations differ, the scene does not
const [width, height] = [1280, 723];

const chromium = findChromium();
if (!chromium) {
  console.log("no chromium on PATH: skipped");
  process.exit(77);
}
let failed = false;
function finish(code) {
  for (const c of children) c.kill();
  setTimeout(() => { rmSync(work, { recursive: true, force: true }); process.exit(code); }, 300);
}
function fail(what) {
  console.error("FAILED: " + what);
  failed = true;
}
process.on("unhandledRejection", (e) => { console.error("FAILED: " + (e?.stack || e)); finish(1); });

const address = await servePage(pageFolder);
const { ws } = await startChromium(chromium, join(work, "profile"), ["--headless", `--window-size=${width},${height}`]);
const page = pageSession(ws);
await watchPage(page);
await openGame(page, address);

// The walk in the page, its pictures in web/.
mkdirSync(join(work, "web"));
const player = new WalkPlayer(page, {
  secondFinger: true, // the cow milked with one finger while another comes and goes
  shotFile: (name) => join(work, "web", name),
  onLine: async (n, words) => {
    // The browser's back is the game's back key: the page stays.
    if (words[0] === "back" && (await page.evaluate("location.href")) !== address)
      fail("the browser's back left the page: " + (await page.evaluate("location.href")));
    if (words[0] === "restart") {
      const kept = await storedSettings(page);
      if (!/"Concent":\s*1/.test(kept)) fail("the settings were not kept over a reload: " + kept);
    }
  },
});
await player.attach();
try {
  await player.playFile(walk);
} catch (e) {
  fail("the moments in the page: " + e.message);
}

// The exit box's Yes: a page cannot close itself, so the game ends and the page offers to play
// again; its button starts the game anew.
try {
  // (No first: a touch that is the first since the page's load starts the sound, which the game
  // then closes at once at Yes, a race the browser reports.)
  await player.playText("back\nwait 0.8\nexpect ExitPopBg active true\ntap NoBtn\nwait 0.8\nexpect ExitPopBg active false\n" +
                        "back\nwait 0.8\nexpect ExitPopBg active true\ntap YesBtn\nwait 1\n", "the exit box");
} catch (e) {
  fail(e.message);
}
await sleep(500);
if ((await page.evaluate("getComputedStyle(document.getElementById('ended')).display")) !== "flex")
  fail("the exit box's Yes did not end the game in the page");
else {
  const lines = page.consoleLines.length;
  const again = await page.evaluate("JSON.parse(JSON.stringify(document.getElementById('again').getBoundingClientRect()))");
  const at = { x: again.x + again.width / 2, y: again.y + again.height / 2 };
  await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ ...at, id: 0 }] });
  await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  for (const t0 = Date.now(); !page.consoleLines.slice(lines).some((l) => l.includes("Package Name IS")); await sleep(100))
    if (Date.now() - t0 > 30000) { fail("the game did not start again after its end"); break; }
}

// The desktop's pictures of the same moments, from the same walk.
const keepShots = process.env.CHILLY_BROWSER_SHOTS; // a folder to keep the pictures in
if (desktopGame && existsSync(desktopGame)) {
  mkdirSync(join(work, "desktop"));
  mkdirSync(join(work, "desktop-data"));
  const r = spawnSync(desktopGame, ["--headless", "--script", resolve(walk), "--data-dir", join(work, "desktop-data"),
    "--content", content, "--ads", "fill", "--window", `${width}x${height}`],
  { encoding: "utf8", cwd: join(work, "desktop"), env: { ...process.env, CHILLY_RASTER_CACHE: "off" } });
  if (r.status !== 0) fail("the desktop game's pictures: " + r.stdout + r.stderr);
  const shots = readdirSync(join(work, "desktop")).filter((f) => f.endsWith(".png")).sort();
  if (!shots.length) fail("the desktop game took no pictures");
  for (const name of shots) {
    const web = join(work, "web", name);
    if (!existsSync(web)) { fail(`the page took no picture ${name}`); continue; }
    const out = spawnSync("ffmpeg", ["-hide_banner", "-i", join(work, "desktop", name), "-i", web, "-lavfi",
      "[1:v]scale=" + width + ":" + height + ",format=rgb24[b];[0:v]format=rgb24[a];[a][b]psnr", "-f", "null", "-"], { encoding: "utf8" });
    const m = (out.stderr || "").match(/average:([0-9.a-z]+)/);
    const db = m ? (m[1] === "inf" ? Infinity : Number(m[1])) : NaN;
    console.log(`${name}: PSNR ${m ? m[1] : "?"} dB against the desktop's (at least ${limitDb})`);
    if (!(db >= limitDb)) fail(`${name} does not look like the desktop's picture`);
  }
} else {
  console.log("no desktop build: the pictures are not compared");
}
if (keepShots) {
  mkdirSync(keepShots, { recursive: true });
  spawnSync("sh", ["-c", `for d in web desktop; do for f in ${work}/$d/*.png; do [ -e "$f" ] && cp "$f" "${keepShots}/$(basename "$f" .png).$d.png"; done; done`]);
}

// CHILLY_PHONE_SHOT=FILE: the page on a phone's screen at the milking stage, for the README.
if (process.env.CHILLY_PHONE_SHOT) {
  await page.send("Emulation.setDeviceMetricsOverride", { width: 844, height: 390, deviceScaleFactor: 3, mobile: true });
  await openGame(page, address, { reload: true });
  const phone = new WalkPlayer(page);
  await phone.attach();
  await phone.playText("wait 2\ntap PlayBtn\nexpect scene 1\nwait 1.5\ntap Flavour1Btn\nwait 4.7\nexpect scene 2\n" +
                       "tap AdClose\nwait 3.2\npress C2\nwait 1.2\n", "the phone's picture");
  await sleep(300);
  const r = await page.send("Page.captureScreenshot", { format: "png" });
  writeFileSync(process.env.CHILLY_PHONE_SHOT, Buffer.from(r.data, "base64"));
}

for (const p of page.problems) fail("the console says: " + p);
console.log(failed ? "the page failed in the browser" : "the page played in the browser, kept its settings, and ended and started again");
ws.close();
finish(failed ? 1 : 0);
