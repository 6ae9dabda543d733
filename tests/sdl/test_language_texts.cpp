// Every text of every language, set in the box it is drawn in: no letter without a glyph, no line
// wider than its box, no more lines than the box holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <SDL_surface.h>

#include "SdlTestSupport.h"
#include "backend/sdl/TextCache.h"
#include "game/GameComponents.h"
#include "game/ads/GrownUpCheck.h"
#include "game/ads/LanguageChoice.h"
#include "game/ads/HouseAds.h"
#include "platform/DrawList.h"
#include "platform/Language.h"
#include "platform/SceneObject.h"

namespace fs = std::filesystem;
using namespace cp;
using namespace cp::sdl;
using cp::sdl::test::GameContent;

namespace {

constexpr float kPixelsPerUnit = 72.3f; // a 1280 x 723 window: 10 units of view height

struct Box {
    std::string text; // English, as the scene or the code has it
    float fontSize;
    Vec2 size;
    bool bold;
    std::string where;
};

void Collect(Runtime& rt, const std::string& where, std::vector<Box>& out) {
    DrawListBuilder builder;
    const DrawList& list = builder.BuildScene(rt);
    for (const DrawItem& d : list.ui) {
        if (d.kind != DrawItem::Kind::Text || d.text.empty()) continue;
        const bool known = std::any_of(out.begin(), out.end(), [&](const Box& b) {
            return b.text == d.text && b.fontSize == d.fontSize && b.size.x == d.size.x && b.size.y == d.size.y && b.bold == d.bold;
        });
        if (!known) out.push_back({d.text, d.fontSize, d.size, d.bold, where});
    }
}

// Every text box of the game: the scenes', the test panel's, and those the code builds (the
// grown-up check, the list of languages, the go-home box), with the texts the code puts in them.
std::vector<Box> AllBoxes() {
    static const bool registered = (RegisterPlatformComponents(), RegisterGameComponents(), true);
    (void)registered;
    SetLogEcho(false);
    std::vector<Box> boxes;
    const fs::path data = fs::temp_directory_path() / "chilly-language-texts";
    for (int scene = 0; scene <= 9; ++scene) {
        RuntimeConfig config;
        config.contentDir = GameContent();
        config.settingsFile = data / "settings.json";
        config.screenWidth = 1280;
        config.screenHeight = 723;
        Runtime rt(config);
        if (scene < 9) {
            EXPECT_TRUE(rt.LoadSceneNow(scene));
        } else {
            auto read = ReadSceneFile(GameContent() / "demo" / "ads-panel.json");
            EXPECT_TRUE(read.data) << read.error;
            if (read.data) rt.ReplaceScene(*read.data, -1);
        }
        rt.Frame(1.0 / 60, {});
        Collect(rt, "scene " + std::to_string(scene), boxes);
        if (scene == 0) {
            GrownUpCheck::Ask([] {}, "a test");
            rt.Frame(1.0 / 60, {});
            Collect(rt, "the grown-up check", boxes);
            for (SceneObject* o : rt.Named("PolicyBox"))
                if (auto* c = o->GetComponent<LanguageChoice>()) c->ShowList();
            rt.Frame(1.0 / 60, {});
            Collect(rt, "the list of languages", boxes);
        }
    }
    fs::remove_all(data);
    // The check's other texts, in the boxes it shows them in.
    for (const char* note : {"Not quite. Here is a new number.", "Try again in 30 s"})
        boxes.push_back({note, 0.4f, {10.4f, 1.0f}, false, "the check's note"});
    boxes.push_back({"Try again in 30 s", 0.7f, {10.4f, 1.0f}, true, "the closed check's note"});
    boxes.push_back({"Two wrong answers: closed for now", 0.42f, {9.4f, 0.6f}, true, "the closed check"});
    // The game's own adverts: the banner's line and the cards' (platform/Ads.cpp lays them out).
    const HouseAds house = ChillyPopsHouseAds();
    boxes.push_back({house.bannerLine, 0.42f, {0, 0.6f}, true, "the banner"}); // as wide as the mark leaves it
    for (const auto& card : house.cards) boxes.push_back({card.line, 1.0f, {12, 1.2f}, true, "a full-screen advert"});
    return boxes;
}

int Letters(const std::string& s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

class LanguageTexts : public ::testing::Test {
protected:
    void TearDown() override { lang::Use("en", GameContent()); }

    // Sets `text` in its box; a failure names the language, the box and the text.
    void ExpectFits(const std::string& text, float fontSize, Vec2 size, bool bold, const std::string& where) {
        TextRequest r;
        r.text = text;
        r.lineHeightPx = static_cast<int>(std::lround(fontSize * kPixelsPerUnit));
        r.wrapWidthPx = static_cast<int>(std::floor(size.x * kPixelsPerUnit));
        r.bold = bold;
        const std::string what = std::string(lang::Current().code) + ", " + where + ": \"" + text + "\"";
        EXPECT_EQ(texts_.MissingGlyphs(text, bold), 0) << what << " has letters no font has";
        const TextTexture t = texts_.Get(r);
        ASSERT_GT(t.width, 0) << what << " is not drawn";
        EXPECT_LE(t.width, r.wrapWidthPx + 1) << what << " is wider than its box";
        const int lines = static_cast<int>(std::lround(static_cast<double>(t.height) / r.lineHeightPx));
        const int room = std::max(1, static_cast<int>(std::floor(size.y / fontSize + 0.01f)));
        EXPECT_LE(lines, room) << what << " takes " << lines << " lines in a box for " << room;
    }

    TextCache texts_{nullptr};
};

TEST_F(LanguageTexts, EveryTextOfEveryLanguageFitsItsBoxWithEveryLetterDrawn) {
    texts_.SetTexturesWanted(false);
    ASSERT_GE(texts_.MissingGlyphs("a", true), 0) << "no font could be opened";
    EXPECT_EQ(texts_.MissingGlyphs("a\u0D15b", true), 1) << "a Malayalam letter, which no font of the game has, is not seen";
    const std::vector<Box> boxes = AllBoxes();
    const HouseAds house = ChillyPopsHouseAds();
    ASSERT_GT(boxes.size(), 60u);
    for (const auto& l : lang::All()) {
        ASSERT_TRUE(lang::Use(l.code, GameContent()));
        for (const Box& b : boxes)
            ExpectFits(std::string(lang::Tr(b.text)), b.fontSize, b.size.x > 0 ? b.size : Vec2{BannerLineWidth(house.mark), b.size.y}, b.bold, b.where);
        // The check's number: the longest words of the language, at the size the check gives them.
        std::vector<std::string> numbers;
        for (int n = 100; n <= 999; ++n) numbers.push_back(lang::NumberInWords(n));
        std::stable_sort(numbers.begin(), numbers.end(), [](auto& a, auto& b) { return Letters(a) > Letters(b); });
        numbers.resize(12);
        numbers.push_back(lang::NumberInWords(430));
        for (const auto& words : numbers) ExpectFits(words, GrownUpCheck::WordsFontSize(words), {10.4f, 1.0f}, true, "the check's number");
        texts_.EndFrame();
    }
}

// Right to left: the Arabic title's first word is drawn at its right end.
TEST_F(LanguageTexts, ArabicRunsFromTheRight) {
    texts_.SetTexturesWanted(false);
    TextRequest word{"مرحبًا", 40, true, 0, TextAlign::Center};
    TextRequest phrase{"مرحبًا أيها الكبار!", 40, true, 0, TextAlign::Center};
    const TextTexture w = texts_.Get(word), p = texts_.Get(phrase);
    ASSERT_GT(w.width, 0);
    ASSERT_GT(p.width, w.width);
    // The phrase's right end holds the word's pixels: compare the columns' ink there.
    auto ink = [](const TextTexture& t, int fromRight) {
        long sum = 0;
        const SDL_Surface* s = t.premultiplied;
        for (int y = 0; y < s->h; ++y)
            sum += static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + (s->w - 1 - fromRight)] >> 24;
        return sum;
    };
    long same = 0, total = 0;
    for (int x = 0; x < w.width; ++x) {
        total += ink(w, x);
        same += std::min(ink(w, x), ink(p, x));
    }
    EXPECT_GT(same, total * 8 / 10) << "the first word is not at the right end";
}

} // namespace
