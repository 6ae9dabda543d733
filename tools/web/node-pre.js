// For the programs node runs: the page's store hook (page.js's chillyKeep). When CHILLY_KEEP_NOTE
// names a file, each call is noted there with what the settings file of the run's --data-dir held
// at that moment, and so is the end of the program: the tests check that the store is told after
// every settings write, and last of the settings as the game left them.
// node has no browser's navigator, where SDL asks for the device's languages: one made from the
// locale variables, read as SDL reads them on the desktop.
if (typeof navigator === "undefined") {
  const env = process.env;
  const locale = (env.LC_ALL || env.LC_MESSAGES || env.LANG || "").split(/[.@]/)[0];
  const languages = locale && locale !== "C" && locale !== "POSIX" ? [locale.replace("_", "-")] : [];
  globalThis.navigator = { languages, language: languages[0] };
}
(function () {
  const note = process.env.CHILLY_KEEP_NOTE;
  if (!note) return;
  const fs = require("fs");
  const at = process.argv.indexOf("--data-dir");
  const file = at >= 0 ? process.argv[at + 1] + "/settings.json" : "";
  const held = () => {
    try { return fs.readFileSync(file, "utf8"); } catch (e) { return "(missing)\n"; }
  };
  Module.chillyKeep = () => fs.appendFileSync(note, "kept\n" + held() + "--\n");
  process.on("exit", () => fs.appendFileSync(note, "end\n" + held() + "--\n"));
})();
