// The page's answers to a walk player (tests/web/browser-walk.mjs): where a walkthrough's place
// is in the running game, and whether an `expect` line holds now. It reads the live game and
// changes nothing of it; the player itself moves the page's pointer with touch events, as a
// finger would. Only the page has it (tools/web/web.cmake):
//
//   Module.ccall("chilly_walk_query", "string", ["string"], [LINE])
//
// LINE is one of these, the answer a line of JSON:
//   state                    {"game", "scene", "frame", "time", "waiting", "advert", "width", "height"}
//                            (no game running: {"game": false})
//   place PLACE              {"x", "y", "used"}: the window's pixels from its top-left corner
//   unit                     {"unit"}: the window's pixels to one world unit
//   digits NAME              {"digits"}: what a `tapnumber` line would tap
//   expect ...               {"ok": true}, or {"error"}; {"unchecked"} for what a page cannot tell
// Anything wrong gives {"error"} naming it.
#include <string>
#include <vector>

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include "backend/headless/Expectations.h"
#include "backend/headless/ScriptWords.h"
#include "backend/headless/SoundLog.h"
#include "backend/headless/Walkthrough.h"
#include "platform/Ads.h"
#include "platform/AppServices.h"
#include "platform/Runtime.h"

namespace cp {
namespace {

nlohmann::json Error(const std::string& what) { return {{"error", what}}; }

nlohmann::json State(Runtime& rt) {
    return {{"game", !rt.app().quitRequested()},
            {"scene", rt.sceneIndex()},
            {"frame", rt.frameCount()},
            {"time", rt.time()},
            {"waiting", rt.sceneSwapWaiting()},
            {"advert", rt.ads().CoversScreen()},
            {"width", rt.screenWidth()},
            {"height", rt.screenHeight()}};
}

nlohmann::json Answer(Runtime& rt, const std::vector<std::string>& w) {
    const std::string& what = w[0];
    std::string error;
    if (what == "state") return State(rt);
    if (what == "place") {
        Vec2 pixel;
        std::size_t used = 0;
        if (!PlaceInWindow(rt, w, 1, pixel, used, error)) return Error(error);
        // The pointer's pixels count up from the bottom row; a page's from the top.
        return {{"x", pixel.x}, {"y", static_cast<float>(rt.screenHeight() - 1) - pixel.y}, {"used", used}};
    }
    if (what == "unit") {
        float pixels;
        if (!PixelsPerWorldUnit(rt, pixels, error)) return Error(error);
        return {{"unit", pixels}};
    }
    if (what == "digits") {
        if (w.size() != 2) return Error("digits NAME");
        std::string digits;
        if (!DigitsShown(rt, w[1], digits, error)) return Error(error);
        return {{"digits", digits}};
    }
    if (what == "expect") {
        // The page notes no sound starts (its device is the browser's): those lines are left to
        // the headless runs.
        if (w.size() >= 2 && (w[1] == "nosound" || w[1] == "heard" ||
                              (w[1] == "sound" && !(w.size() > 2 && (w[2] == "on" || w[2] == "off")))))
            return {{"unchecked", "a page does not note which clips start"}};
        const SoundLog noSounds(nullptr, rt);
        if (!Expectations(rt, noSounds).Check(w, error)) return Error(error);
        return {{"ok", true}};
    }
    return Error("unknown question \"" + what + "\"");
}

} // namespace
} // namespace cp

extern "C" EMSCRIPTEN_KEEPALIVE const char* chilly_walk_query(const char* line) {
    static std::string answer; // the caller copies it before the next question
    cp::Runtime* rt = cp::Runtime::CurrentOrNull();
    const std::vector<std::string> words = cp::SplitWords(line ? line : "");
    nlohmann::json out;
    if (words.empty()) out = cp::Error("an empty question");
    else if (!rt) out = words[0] == "state" ? nlohmann::json{{"game", false}} : cp::Error("no game is running");
    else out = cp::Answer(*rt, words);
    answer = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer.c_str();
}
