/*
 * Turns argv into an Options record in one pass from left to right, and holds the help text. An
 * argument either sets a switch or takes the argument after it as its value, which is checked on
 * the spot; the first bad one ends the pass with a message in `error`. Rules between options wait
 * until the pass is over, so the options may come in any order. The help text and the parser share
 * nothing: a new option, default or allowed value has to be written in both.
 */
#include "app/Options.h"

#include "platform/Language.h"
#include "platform/compat/FromChars.h"

#include <cstring>

namespace cp {

// The text is a string literal, so the pointer stays good for the whole run and nobody frees it.
// The defaults named in it (1280x723, 60 frames, seed 1, 2 seconds, 10000 events) repeat the
// initial values in Options.h and have to change with them.
const char* Usage() {
    return "Usage: chillypops [options]\n"
           "Play Chilly Pops in a window, or run a walkthrough without one.\n"
           "\n"
           "  --help                 show this text\n"
           "  --data-dir DIR         keep settings in DIR instead of the user's data folder\n"
           "  --content DIR          read scenes, sprites and sounds from DIR\n"
           "  --scene N              start in scene N (0 main menu ... 8 final)\n"
           "  --scene-file FILE      start in the scene of FILE, as given or inside the content folder\n"
           "                         (demo/demo.json; demo/ads-panel.json is the advert test panel)\n"
           "  --product 1|2          the product chosen (1 water-based bar, 2 milk-based bar)\n"
           "  --seed N               seed of the random numbers (default 1)\n"
           "  --online | --offline   report the internet as reachable or not\n"
           "  --ads fill|fail|none   how our own local ads SDK answers: fill every advert (the\n"
           "                         default in a window), fail every load (retried after a pause\n"
           "                         that doubles), or answer none (the default of walkthroughs,\n"
           "                         screenshots and monkey runs). No advert ever leaves the game\n"
           "  --links all|web|none   which links a run without a window opens: all (the default), web\n"
           "                         pages only (as a desktop, where nothing takes the store's own\n"
           "                         link) or none\n"
           "  --lang CODE            texts and voices in this language (en ar zh-Hans es pt-BR fr de it\n"
           "                         tr ru pl hi id) instead of the grown-ups' choice or, in a window,\n"
           "                         the system's; off-screen runs are in English unless told\n"
           "  --fps N                frames per second of headless runs (default 60)\n"
           "  --window WxH           window (or off-screen picture) size in pixels (default 1280x723)\n"
           "  --fullscreen           start in fullscreen (F11 or Alt+Enter toggles it)\n"
           "  --debug-log            also write the debug lines written every frame\n"
           "  --first-frame          present the first frame, say so on standard output and exit\n"
           "                         (start-up timing)\n"
           "  --probe-graphics       start the accelerated renderer in a hidden window, say what\n"
           "                         draws (gpu, cpu-opengl or no-acceleration) and exit; the game\n"
           "                         runs this itself once, after its first frame\n"
           "  --headless --script FILE\n"
           "                         play the walkthrough FILE without a window on a fixed frame\n"
           "                         time; exits 1 at the first failed expectation\n"
           "  --record-sound FILE    with --headless: play the walkthrough with its sound, written\n"
           "                         to FILE (raw 16-bit stereo at 44.1 kHz), at the sound's pace\n"
           "  --screenshot FILE [--at SECONDS]\n"
           "                         play SECONDS (default 2) off-screen, then save the frame as PNG\n"
           "  --monkey SEED [--events N] [--draw-every N] [--trace]\n"
           "                         play N (default 10000) random presses, drags, back keys and trips\n"
           "                         to the background over every scene, without a window; the same\n"
           "                         seed plays the same game. --draw-every also draws every Nth event\n"
           "                         off-screen; --trace prints each event. Settings go to a fresh\n"
           "                         folder unless --data-dir is given\n"
           "\n"
           "In a window: F11 or Alt+Enter fullscreen, M mute, Escape is the back key.\n";
}

namespace {
// True only when the whole of `s` is a number. Parsing may stop early and still succeed, so the
// second test looks at where it stopped: "60fps" gives 60 but stops at the f and is refused. `s`
// must end in a zero byte.
template <class T> bool Number(const char* s, T& out) {
    auto r = compat::FromChars(s, s + std::strlen(s), out);
    return r.ec == std::errc() && *r.ptr == '\0';
}
} // namespace

// Options not named keep the values `o` came with, and of an option given twice the last one
// counts. After false, `o` may be half filled, so the caller must not go on with it. --help does
// not end the pass: a bad option after it is still an error.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    // Starts at 1, past the program's name. `value` below moves `i` on as well, so a value is not
    // read again as an option, even one that begins with dashes.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) { error = a + " needs a value"; return false; }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        // The options that take numbers replace the message of `value` with their own, which
        // therefore has to fit a missing value as well as a bad one. Their range tests stand after
        // the parse in the same condition: --fps 0 is read as a number first and then refused.
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--first-frame") o.firstFrameOnly = true;
        else if (a == "--probe-graphics") o.probeGraphics = true;
        else if (a == "--debug-log") o.debugLog = true;
        else if (a == "--online") o.online = true;
        else if (a == "--offline") o.online = false;
        else if (a == "--ads") {
            if (!value(v)) return false;
            o.ads = v;
            // An empty value is refused too, so an empty `ads` later means that the option was not
            // given, and Prepare picks the mode by whether there is a window.
            if (o.ads != "fill" && o.ads != "fail" && o.ads != "none") { error = "--ads needs fill, fail or none"; return false; }
        }
        else if (a == "--links") {
            if (!value(v)) return false;
            o.links = v;
            // Prepare looks only for "web" and "none" and takes any other text as all links, so a
            // misspelled word has to be stopped here.
            if (o.links != "all" && o.links != "web" && o.links != "none") { error = "--links needs all, web or none"; return false; }
        }
        else if (a == "--lang") {
            if (!value(v)) return false;
            // Checked before it is stored, so `lang` is either empty or a code the language table
            // knows. The codes in the message are written by hand and have to follow that table.
            if (!lang::ByCode(v)) { error = "--lang needs one of: en ar zh-Hans es pt-BR fr de it tr ru pl hi id"; return false; }
            o.lang = v;
        }
        else if (a == "--script") { if (!value(v)) return false; o.script = v; }
        else if (a == "--record-sound") { if (!value(v)) return false; o.recordSound = v; }
        else if (a == "--screenshot") { if (!value(v)) return false; o.screenshot = v; }
        else if (a == "--data-dir") { if (!value(v)) return false; o.dataDir = v; }
        else if (a == "--content") { if (!value(v)) return false; o.contentDir = v; }
        else if (a == "--scene-file") { if (!value(v)) return false; o.sceneFile = v; }
        else if (a == "--at") { if (!value(v) || !Number(v, o.screenshotAt) || o.screenshotAt < 0) { error = "--at needs seconds"; return false; } }
        else if (a == "--fps") { if (!value(v) || !Number(v, o.fps) || o.fps < 1 || o.fps > 1000) { error = "--fps needs a number from 1 to 1000"; return false; } }
        else if (a == "--seed") { if (!value(v) || !Number(v, o.seed)) { error = "--seed needs a whole number"; return false; } }
        else if (a == "--monkey") { unsigned long long seed; if (!value(v) || !Number(v, seed)) { error = "--monkey needs a seed (a whole number)"; return false; } o.monkey = seed; }
        else if (a == "--events") { if (!value(v) || !Number(v, o.monkeyEvents) || o.monkeyEvents < 0) { error = "--events needs a number of events"; return false; } }
        else if (a == "--draw-every") { if (!value(v) || !Number(v, o.monkeyDrawEvery) || o.monkeyDrawEvery < 0) { error = "--draw-every needs a number of events"; return false; } }
        else if (a == "--trace") o.monkeyTrace = true;
        else if (a == "--scene") { if (!value(v) || !Number(v, o.scene) || o.scene < 0) { error = "--scene needs a scene number"; return false; } }
        else if (a == "--product") { if (!value(v) || !Number(v, o.product) || (o.product != 1 && o.product != 2)) { error = "--product needs 1 or 2"; return false; } }
        else if (a == "--window") {
            if (!value(v)) return false;
            std::string s = v;
            auto x = s.find('x');
            // "1280x723" is split at its first x into "1280" and "723"; with "1280x723x2" the
            // second part is "723x2", which Number refuses. The tests run left to right, so the
            // sizes are compared only once both have been read.
            if (x == std::string::npos || !Number(s.substr(0, x).c_str(), o.width) || !Number(s.substr(x + 1).c_str(), o.height) ||
                o.width < 16 || o.height < 16) { error = "--window needs WIDTHxHEIGHT, e.g. 1280x723"; return false; }
            // Set for an accepted size only. PlayInWindow then keeps the window at that size and
            // does not fit it to the screen, even if the size equals the default.
            o.windowGiven = true;
        } else { error = "unknown option " + a + " (see --help)"; return false; }
    }
    // An empty path stands for an option not given, so --script with an empty value ends here too.
    if (o.headless && o.script.empty()) { error = "--headless needs --script FILE"; return false; }
    // The test above has already made sure that --headless comes with a script, so only --headless
    // itself is left to ask for.
    if (!o.recordSound.empty() && !o.headless) { error = "--record-sound needs --headless --script FILE"; return false; }
    return true;
}

} // namespace cp
