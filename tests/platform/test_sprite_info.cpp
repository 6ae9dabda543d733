/*
 * Writes small SVG and PNG files into a temporary folder and checks what the sprite reader makes
 * of them: size, slice borders, file picked, or an error that names the file and the reason. The
 * fixture prepares the folder and the log, tables of cases feed the two SVG suites, and single
 * tests cover PNG headers, lookup order and path rules. The library test then adds caching and
 * warnings on top of the reader. The last test uses no folder of its own: it asks a renderer in a
 * running scene, where sprite changes must show in the reported size.
 */
#include "platform/SpriteInfo.h"

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "support/TestRuntime.h"
#include "support/RunName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SpriteInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parameterised tests have slashes in their names, as in "Files/SvgSizeTest" and
        // "ReadsTheRootElement/Pixels". They become underscores so that the name stays one folder
        // and not a nested path.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        root = fs::temp_directory_path() / ("cp-sprites-" + cp::test::RunName() + "-" + name);
        // A run that died before TearDown may have left files here, and a stale sprite could
        // satisfy a lookup that must fail.
        fs::remove_all(root);
        sprites = root / "sprites";
        fs::create_directories(sprites / "Mixing");
        // The log is reached through free functions and not through the fixture, so it must start
        // empty: the library test counts its lines exactly. TearDown turns the echo back on for
        // the tests that follow.
        cp::SetLogEcho(false);
        cp::ClearLog();
    }
    void TearDown() override {
        fs::remove_all(root);
        cp::SetLogEcho(true);
    }
    void Write(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test reads the file. Writing again to the same path replaces the old contents.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // A PNG start: signature and an IHDR chunk (the pixels never get read).
    static std::string PngHead(uint32_t width, uint32_t height) {
        std::string png = "\x89PNG\r\n\x1A\n";
        auto be32 = [&](uint32_t v) {
            // PNG stores its numbers with the highest byte first: 640 is 0x280 and becomes 00 00
            // 02 80.
            for (int shift = 24; shift >= 0; shift -= 8) png += char((v >> shift) & 0xFF);
        };
        // The length of the IHDR data: four bytes of width, four of height and the five bytes
        // added below.
        be32(13);
        png += "IHDR";
        be32(width);
        be32(height);
        // The explicit length 5 keeps the zero bytes, at which a plain literal would end after
        // two. "CRC!" only fills the place of the checksum, so these tests need a reader that does
        // not verify it. The whole head is 33 bytes long.
        png += std::string("\x08\x06\x00\x00\x00", 5) + "CRC!";
        return png;
    }

    fs::path root;
    // Lies one level below root, so that a test can put a file just outside it.
    fs::path sprites;
};

struct SvgCase {
    const char* name;
    std::string svg;
    float width, height;
    // In the order of data-slice: "10 20 30 40" is left 10, top 20, right 30, bottom 40. Left at
    // zero, they describe a sprite that is not sliced.
    float left = 0, top = 0, right = 0, bottom = 0;
};

// GoogleTest finds this overload by the argument's type and prints the case name on a failure, in
// place of the raw bytes of the struct.
void PrintTo(const SvgCase& c, std::ostream* os) { *os << c.name; }

class SvgSizeTest : public SpriteInfoTest, public ::testing::WithParamInterface<SvgCase> {};

TEST_P(SvgSizeTest, ReadsTheRootElement) {
    const SvgCase& c = GetParam();
    Write(sprites / "Mixing" / "water.svg", c.svg);
    std::string error;
    const auto info = cp::ReadSpriteInfo(sprites, "Mixing/water", error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->path, "Mixing/water");
    EXPECT_EQ(info->file, sprites / "Mixing" / "water.svg");
    EXPECT_FLOAT_EQ(info->widthUnits, c.width);
    EXPECT_FLOAT_EQ(info->heightUnits, c.height);
    EXPECT_FLOAT_EQ(info->borderLeft, c.left);
    EXPECT_FLOAT_EQ(info->borderTop, c.top);
    EXPECT_FLOAT_EQ(info->borderRight, c.right);
    EXPECT_FLOAT_EQ(info->borderBottom, c.bottom);
    // One border is enough to make a sprite sliced: "0,0,0,25" sums to 25. The sum works as a test
    // because no case has a negative border.
    EXPECT_EQ(info->sliced(), c.left + c.top + c.right + c.bottom > 0);
}

// Each missing dimension is taken from the viewBox by itself, so width 50 with a 300 by 150
// viewBox gives 50 by 150. The prolog case hides a 1 by 1 svg tag in a comment, which must not be
// taken for the root. Some cases never close the root, since only its start tag has to be
// complete. The case names become test names and must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Files, SvgSizeTest,
    ::testing::Values(
        SvgCase{"PlainNumbers", R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80"></svg>)", 120, 80},
        SvgCase{"Pixels", R"(<svg width="120px" height=" 80.5px "/>)", 120, 80.5f},
        SvgCase{"ViewBoxOnly", R"(<svg viewBox="-10 -20 300 150"><rect/></svg>)", 300, 150},
        SvgCase{"ViewBoxWithCommas", R"(<svg viewBox="0,0, 300,150"/>)", 300, 150},
        SvgCase{"SizeWinsOverViewBox", R"(<svg width="50" height="40" viewBox="0 0 300 150"/>)", 50, 40},
        SvgCase{"MissingHeightFromViewBox", R"(<svg width="50" viewBox="0 0 300 150"/>)", 50, 150},
        SvgCase{"PrologBeforeRoot",
                "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- <svg width=\"1\" height=\"1\"> -->\n"
                "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\" [ <!ENTITY a \"b\"> ]>\n"
                "<svg\n  width='64'\n  height='32'>",
                64, 32},
        SvgCase{"QuotedAngleBracket", R"(<svg data-name='a > b' width="10" height="20">)", 10, 20},
        SvgCase{"PrefixedRoot", R"(<svg:svg xmlns:svg="http://www.w3.org/2000/svg" width="7" height="9"/>)", 7, 9},
        SvgCase{"Sliced", R"(<svg width="200" height="100" data-slice="10 20 30 40"/>)", 200, 100, 10, 20, 30, 40},
        SvgCase{"SlicedOneSide", R"(<svg width="200" height="100" data-slice="0,0,0,25"/>)", 200, 100, 0, 0, 0, 25}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SpriteInfoTest, WorldSizeIsOneUnitPerHundredSvgUnits) {
    Write(sprites / "truck.svg", R"(<svg width="250" height="100"/>)");
    std::string error;
    const auto info = cp::ReadSpriteInfo(sprites, "truck", error);
    ASSERT_TRUE(info) << error;
    EXPECT_FLOAT_EQ(info->worldWidth(), 2.5f);
    EXPECT_FLOAT_EQ(info->worldHeight(), 1.f);
}

// The problem is a fragment that the error text must contain, not the whole message.
struct BrokenCase {
    const char* name;
    std::string svg;
    const char* problem;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenSvgTest : public SpriteInfoTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenSvgTest, IsRefusedWithTheFileAndTheReason) {
    Write(sprites / "Mixing" / "water.svg", GetParam().svg);
    std::string error;
    EXPECT_FALSE(cp::ReadSpriteInfo(sprites, "Mixing/water", error));
    EXPECT_NE(error.find((sprites / "Mixing" / "water.svg").string()), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().problem), std::string::npos) << error;
}

// A width that is present but unusable is an error and does not fall back to the viewBox, as the
// percent case shows. Borders are judged by their sum: 60 on the left and 60 on the right each fit
// a width of 100, but together they make 120.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSvgTest,
    ::testing::Values(BrokenCase{"Empty", "", "no root element"},
                      BrokenCase{"NotXml", "hello", "no root element"},
                      BrokenCase{"OnlyComment", "<!-- nothing here -->", "no root element"},
                      BrokenCase{"OtherRoot", "<html><svg width='1' height='1'/></html>", "<html>, not <svg>"},
                      BrokenCase{"UnfinishedTag", R"(<svg width="10" height="1)", "unfinished <svg> start tag"},
                      BrokenCase{"NoSize", "<svg><rect/></svg>", "neither a width nor a viewBox"},
                      BrokenCase{"Percent", R"(<svg width="100%" height="100%" viewBox="0 0 5 5"/>)", "width=\"100%\""},
                      BrokenCase{"Millimetres", R"(<svg width="10mm" height="10"/>)", "width=\"10mm\""},
                      BrokenCase{"NotANumber", R"(<svg width="wide" height="10"/>)", "width=\"wide\""},
                      BrokenCase{"Zero", R"(<svg width="0" height="10"/>)", "width that is not positive"},
                      BrokenCase{"ShortViewBox", R"(<svg viewBox="0 0 10"/>)", "viewBox \"0 0 10\""},
                      BrokenCase{"ShortSlice", R"(<svg width="10" height="10" data-slice="1 2 3"/>)", "data-slice"},
                      BrokenCase{"NegativeSlice", R"(<svg width="10" height="10" data-slice="-1 0 0 0"/>)", "non-negative"},
                      BrokenCase{"SliceWiderThanSprite", R"(<svg width="100" height="10" data-slice="60 0 60 0"/>)",
                                 "larger than the sprite"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SpriteInfoTest, PngSizeComesFromItsHeader) {
    // Width and height differ widely, so reading them in the wrong order would show.
    Write(sprites / "Mixing" / "photo.png", PngHead(640, 3));
    std::string error;
    const auto info = cp::ReadSpriteInfo(sprites, "Mixing/photo", error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->file, sprites / "Mixing" / "photo.png");
    EXPECT_FLOAT_EQ(info->widthUnits, 640);
    EXPECT_FLOAT_EQ(info->heightUnits, 3);
    EXPECT_FALSE(info->sliced());
}

TEST_F(SpriteInfoTest, SvgIsPreferredOverPng) {
    Write(sprites / "cow.png", PngHead(640, 3));
    Write(sprites / "cow.svg", R"(<svg width="10" height="20"/>)");
    std::string error;
    const auto info = cp::ReadSpriteInfo(sprites, "cow", error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->file, sprites / "cow.svg");
}

TEST_F(SpriteInfoTest, BrokenPngsAreRefused) {
    const std::string good = PngHead(8, 8);
    std::string badSignature = good;
    // Index 1 is the P of the signature.
    badSignature[1] = 'X';
    // In order: an empty file, one cut after 20 bytes, a wrong signature and a zero width. Twenty
    // bytes are the signature (8), the length (4), the chunk name (4) and the width (4), so the
    // height is missing.
    for (const std::string& bytes : {std::string(), good.substr(0, 20), badSignature, PngHead(0, 8)}) {
        Write(sprites / "bad.png", bytes);
        std::string error;
        EXPECT_FALSE(cp::ReadSpriteInfo(sprites, "bad", error));
        EXPECT_NE(error.find((sprites / "bad.png").string()), std::string::npos) << error;
    }
}

TEST_F(SpriteInfoTest, MissingSpriteNamesWhereItLooked) {
    std::string error;
    EXPECT_FALSE(cp::ReadSpriteInfo(sprites, "Mixing/nothing", error));
    EXPECT_NE(error.find((sprites / "Mixing" / "nothing.svg").string()), std::string::npos) << error;
    EXPECT_NE(error.find((sprites / "Mixing" / "nothing.png").string()), std::string::npos) << error;
}

TEST_F(SpriteInfoTest, PathsMayNotLeaveTheSpritesFolder) {
    Write(root / "outside.svg", R"(<svg width="1" height="1"/>)"); // a real file, to show it is never reached
    // This sprite exists, so the odd spellings of its path below must fail for how they are
    // written and not for a missing file.
    Write(sprites / "Mixing" / "water.svg", R"(<svg width="1" height="1"/>)");
    const struct {
        // A std::string because one path holds a NUL byte: "Mixing/water", the NUL and ".svg" are
        // 12 + 1 + 4 = 17 characters, and a C string would end at the twelfth.
        std::string path;
        const char* why;
    } cases[] = {
        {"../outside", "'..'"},
        {"Mixing/../../outside", "'..'"},
        {"Mixing/..", "'..'"},
        {(root / "outside").string(), "absolute"},
        {"Mixing\\water", "backslash"},
        {std::string("Mixing/water\0.svg", 17), "NUL"},
        {"", "empty"},
        {"Mixing//water", "empty or '.' part"},
        {"./Mixing/water", "empty or '.' part"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(cp::ReadSpriteInfo(sprites, c.path, error)) << c.path;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_NE(error.find("inside the sprites folder"), std::string::npos) << error;
    }
}

TEST_F(SpriteInfoTest, LibraryCachesAndWarnsOncePerBrokenSprite) {
    Write(sprites / "Mixing" / "water.svg", R"(<svg width="100" height="50"/>)");
    cp::SpriteLibrary library(sprites);
    EXPECT_EQ(library.Dir(), sprites);

    const cp::SpriteInfo* water = library.Find("Mixing/water");
    ASSERT_NE(water, nullptr);
    // With the file gone, only a remembered result can give the same pointer again.
    fs::remove(sprites / "Mixing" / "water.svg");
    EXPECT_EQ(library.Find("Mixing/water"), water) << "read once, then cached";

    // A failure is remembered too: the second request for the same missing sprite must not warn
    // again.
    EXPECT_EQ(library.Find("Mixing/milk"), nullptr);
    EXPECT_EQ(library.Find("Mixing/milk"), nullptr);
    EXPECT_EQ(library.Find("../escape"), nullptr);
    // One line for milk and one for the escaping path. This has to be an ASSERT, because the lines
    // below index into the log.
    ASSERT_EQ(cp::LogLines().size(), 2u);
    EXPECT_EQ(cp::LogLines()[0].level, cp::LogLevel::Warning);
    EXPECT_NE(cp::LogLines()[0].text.find("Mixing/milk"), std::string::npos);
    EXPECT_NE(cp::LogLines()[1].text.find("../escape"), std::string::npos);
    // The pointer from the first lookup must still be good after later lookups.
    EXPECT_EQ(water->widthUnits, 100);
}

} // namespace

// A renderer keeps what the library said of its sprite; every change of sprite asks again.
TEST(SpriteRendererInfo, FollowsEveryChangeOfSprite) {
    cp::test::TestRuntime t;
    t.Scene(R"({"objects": [{"name": "Sign", "components": [{"type": "SpriteRenderer", "sprite": "Fixture/panel"}]}]})");
    auto* r = t->Find("Sign")->GetComponent<cp::SpriteRenderer>();
    struct Step {
        const char* sprite;
        float width, height; // 0 x 0 for a sprite the library lacks
    };
    // The first step leaves the scene's sprite alone. The missing sprite stands between two known
    // ones, so a size kept from the sprite before it would be noticed, as would a failure that
    // stuck.
    const Step steps[] = {{nullptr, 2, 1}, {"Fixture/box", 1, 1}, {"Fixture/none", 0, 0}, {"Fixture/panel", 2, 1}, {"", 0, 0}};
    for (const Step& s : steps) {
        if (s.sprite) r->SetSprite(s.sprite);
        SCOPED_TRACE(s.sprite ? s.sprite : "as the scene set it");
        // Asked twice, because the second answer may come from what the renderer kept and must
        // equal the first.
        for (int ask = 0; ask < 2; ++ask) {
            EXPECT_EQ(r->spriteInfo() != nullptr, s.width > 0);
            EXPECT_FLOAT_EQ(r->size().x, s.width);
            EXPECT_FLOAT_EQ(r->size().y, s.height);
        }
    }
}
