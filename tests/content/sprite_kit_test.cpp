// The art kit: every sprite must rasterise with SDL2_image (nanosvg), declare a sane size,
// use only what nanosvg draws, and the sprites the game loads by name must exist.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSprites = fs::path(CHILLY_TEST_DIR) / ".." / "content" / "sprites";

struct Svg {
    // The text is kept in memory because several tests search it and the rasterising test draws
    // straight from it.
    fs::path file;
    std::string resource;  // path under content/sprites without ".svg"
    std::string text;
    std::string root;      // the opening <svg ...> tag
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which later shows up as a missing root element.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<Svg> allSprites() {
    std::vector<Svg> sprites;
    for (const auto& entry : fs::recursive_directory_iterator(kSprites)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".svg") continue;
        Svg svg;
        svg.file = entry.path();
        // "content/sprites/Mixing/milk 1.svg" becomes "Mixing/milk 1", with forward slashes on
        // every system, which is the form the table of named sprites uses.
        svg.resource = fs::relative(entry.path(), kSprites).replace_extension().generic_string();
        svg.text = readAll(entry.path());
        std::smatch root;
        // The class [^>] also matches line breaks, so a tag spread over several lines is found.
        // Without a match root stays empty, and the size test reports it.
        if (std::regex_search(svg.text, root, std::regex("<svg\\b[^>]*>"))) svg.root = root.str();
        sprites.push_back(std::move(svg));
    }
    // Directory iteration has no fixed order; sorting makes failures come out in the same order on
    // each run.
    std::sort(sprites.begin(), sprites.end(), [](const Svg& a, const Svg& b) { return a.resource < b.resource; });
    return sprites;
}

// The value of a root attribute, or "" when it is missing.
std::string attribute(const std::string& tag, const std::string& name) {
    std::smatch value;
    // The leading white space is what keeps "width" from matching inside a name such as
    // "stroke-width". Only values in double quotes are found.
    if (std::regex_search(tag, value, std::regex("\\s" + name + "=\"([^\"]*)\""))) return value[1];
    return "";
}

// Reads numbers separated by white space and stops at the first thing that is not one. "0 0 64 32"
// gives four values, but "0,0,64,32" gives only the first, so the callers' checks for four values
// refuse commas.
std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    std::istringstream in(text);
    double v;
    while (in >> v) out.push_back(v);
    return out;
}

bool hasVisiblePixel(SDL_Surface* surface) {
    // RGBA32 puts the bytes in the order red, green, blue, alpha on either byte order, so the
    // alpha of a pixel is at offset 3. Rows are stepped by pitch because they may be padded.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    bool found = false;
    const auto* pixels = static_cast<const Uint8*>(rgba->pixels);
    for (int y = 0; y < rgba->h && !found; ++y)
        for (int x = 0; x < rgba->w && !found; ++x) found = pixels[y * rgba->pitch + x * 4 + 3] != 0;
    SDL_FreeSurface(rgba);
    return found;
}

class SpriteKit : public ::testing::Test {
protected:
    // The sprites are read from disk once and shared by the tests through sprites_, which the
    // fixture owns until the suite is torn down. Tests only read them.
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        sprites_ = new std::vector<Svg>(allSprites());
    }
    static void TearDownTestSuite() {
        delete sprites_;
        sprites_ = nullptr;
        SDL_Quit();
    }
    static std::vector<Svg>* sprites_;
};
std::vector<Svg>* SpriteKit::sprites_ = nullptr;

TEST_F(SpriteKit, EverySpriteHasASaneSizeAndRasterisesToSomethingVisible) {
    // Without this an empty or misplaced folder would let the loops over sprites pass without
    // checking anything.
    ASSERT_FALSE(sprites_->empty()) << "no sprites under " << kSprites;
    for (const auto& svg : *sprites_) {
        SCOPED_TRACE(svg.resource);
        ASSERT_FALSE(svg.root.empty()) << "no <svg> root element";
        const std::string w = attribute(svg.root, "width"), h = attribute(svg.root, "height");
        // Must stop the test here, because std::stod throws on an empty string.
        ASSERT_FALSE(w.empty() || h.empty()) << "width and height must be given, in SVG units";
        const double width = std::stod(w), height = std::stod(h);
        EXPECT_TRUE(width >= 5 && width <= 4000) << "width " << width;
        EXPECT_TRUE(height >= 5 && height <= 4000) << "height " << height;
        const std::vector<double> viewBox = numbers(attribute(svg.root, "viewBox"));
        ASSERT_EQ(viewBox.size(), 4u) << "viewBox \"0 0 W H\" is needed";
        EXPECT_EQ(viewBox[0], 0);
        EXPECT_EQ(viewBox[1], 0);
        EXPECT_EQ(viewBox[2], width) << "viewBox width differs from width: the sprite would be scaled";
        EXPECT_EQ(viewBox[3], height) << "viewBox height differs from height: the sprite would be scaled";

        // SDL reads from the string's own memory without copying it, so svg.text has to stay alive
        // and unchanged until the stream is closed.
        SDL_RWops* rw = SDL_RWFromConstMem(svg.text.data(), static_cast<int>(svg.text.size()));
        ASSERT_NE(rw, nullptr);
        SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, static_cast<int>(width), static_cast<int>(height));
        // Loading leaves the stream open, so it is closed here, ahead of the assertion that could
        // leave the test early.
        SDL_RWclose(rw);
        ASSERT_NE(surface, nullptr) << IMG_GetError();
        // The size is cut to whole pixels for loading, so a width of 10.5 is expected to give 10.
        EXPECT_EQ(surface->w, static_cast<int>(width));
        EXPECT_EQ(surface->h, static_cast<int>(height));
        EXPECT_TRUE(hasVisiblePixel(surface)) << "draws nothing";
        SDL_FreeSurface(surface);
    }
}

// nanosvg skips these silently, so a sprite using them would look wrong without any error.
TEST_F(SpriteKit, SpritesUseOnlyWhatTheRasteriserDraws) {
    // These are plain substrings searched in the whole file, so one inside an XML comment counts
    // as well, and "<text" also catches "<textPath".
    const std::vector<std::string> unsupported = {"<text", "<use", "<clipPath", "<mask", "<filter", "<image",
                                                  "<style", "<symbol", "<pattern", "class=", "xlink:href"};
    for (const auto& svg : *sprites_) {
        for (const auto& construct : unsupported) {
            EXPECT_EQ(svg.text.find(construct), std::string::npos) << svg.resource << " uses " << construct;
        }
    }
}

TEST_F(SpriteKit, SliceBordersLeaveAMiddleToStretch) {
    for (const auto& svg : *sprites_) {
        const std::string slice = attribute(svg.root, "data-slice");
        // A sprite without the attribute is not sliced and has no borders to check.
        if (slice.empty()) continue;
        SCOPED_TRACE(svg.resource);
        const std::vector<double> b = numbers(slice);
        ASSERT_EQ(b.size(), 4u) << "data-slice must be \"L T R B\"";
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](double v) { return v >= 0; }));
        // The comparison is strict: borders of 10 on the left and right of a sprite 20 wide leave
        // nothing between them and fail, while a width of 21 leaves one unit to stretch.
        EXPECT_LT(b[0] + b[2], std::stod(attribute(svg.root, "width")));
        EXPECT_LT(b[1] + b[3], std::stod(attribute(svg.root, "height")));
    }
}

// The game loads these by resource path (some set their size, so they must be sliced).
TEST_F(SpriteKit, SpritesTheGameNamesExist) {
    struct Named { const char* resource; bool sliced; };
    const Named named[] = {
        {"Mixing/water", false}, {"Mixing/water-1", false}, {"Mixing/milk", false}, {"Mixing/milk 1", false},
        {"Mixing/mixture-2 copy", false}, {"Mixing/mixture-1", false}, {"Mixing/Vector Smart Object-2", false},
        {"Filling/strbry", true}, {"Filling/strawbery", true}, {"Filling/ornge", true}, {"Filling/mango", true},
        {"Filling/choco", true}, {"Filling/chocolt", true},
        {"Filling/Layer 1", true}, {"Filling/Layer 2", true}, {"Filling/Layer 3", true},
        {"Filling/ice-cream-1", true}, {"Filling/ice-cream-2", true}, {"Filling/ice-cream-3", true},
        {"Filling/on-filler", false}, {"Filling/off-filler", false},
        {"Milking/intro-milk", false},
        {"Packing/pack-1", false}, {"Packing/pack-2", false}, {"Packing/box-close", false},
        // resized by the stages through their sliced size
        {"Milking/bar-fill", true}, {"Mixing/bar-fill", true}, {"Selection/loading-fill", true},
        {"Selection/loading-frame", true}, {"Shared/panel", true},
    };
    for (const auto& n : named) {
        // The match is exact, including case, spaces and odd spellings, so renaming a file means
        // changing its row here too.
        const auto found = std::find_if(sprites_->begin(), sprites_->end(),
                                        [&](const Svg& s) { return s.resource == n.resource; });
        // Has to stop the test, since the next check reads through found.
        ASSERT_NE(found, sprites_->end()) << "missing sprite \"" << n.resource << "\"";
        // Checked both ways: a sliced sprite that lost its borders fails, and so does a plain one
        // that gained them.
        EXPECT_EQ(!attribute(found->root, "data-slice").empty(), n.sliced)
            << n.resource << (n.sliced ? " must declare data-slice" : " should not be sliced");
    }
}

}  // namespace
