// The player's language: which one a system's locales choose, the number words of each, and a
// catalogue that cannot be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/Language.h"
#include "platform/Log.h"

namespace fs = std::filesystem;
using namespace cp;

namespace {

const fs::path kContent = fs::path(CHILLY_TEST_DIR) / ".." / "content";

class Language : public ::testing::Test {
protected:
    void TearDown() override {
        lang::SetLettersHook(nullptr);
        lang::Use("en", kContent);
    }
};

std::string ReadAll(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(Language, ASystemLocaleNamesTheLanguageItsPeopleRead) {
    struct Case {
        const char* locale;
        const char* code; // nullptr: none
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", "pt-BR"}, {"pt-PT", "pt-BR"},   {"zh-CN", "zh-Hans"}, {"zh_Hans_SG", "zh-Hans"}, {"zh", "zh-Hans"},
        {"zh-TW", nullptr},       {"zh-Hant", nullptr}, {"zh_HK", nullptr},   {"de-AT", "de"},           {"ar_EG.UTF-8", "ar"},
        {"fr_CA@euro", "fr"},     {"en_GB", "en"},      {"C", nullptr},       {"POSIX", nullptr},        {"", nullptr},
        {"nl-NL", nullptr},       {"HI-in", "hi"},      {"id", "id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const lang::Language* l = lang::ForLocale(c.locale);
        EXPECT_STREQ(l ? l->code : "none", c.code ? c.code : "none");
    }
    // The first supported of the preferred ones, English when there is none.
    EXPECT_STREQ(lang::Match({"nl-NL", "zh-TW", "tr-TR", "de"}).code, "tr");
    EXPECT_STREQ(lang::Match({"nl", "sv"}).code, "en");
    EXPECT_STREQ(lang::Match({}).code, "en");
}

TEST_F(Language, EveryLanguageHasItsOwnIdAndCatalogueAndName) {
    std::set<int> ids;
    for (const auto& l : lang::All()) {
        SCOPED_TRACE(l.code);
        EXPECT_TRUE(ids.insert(l.id).second) << "an id used twice";
        EXPECT_EQ(lang::ById(l.id), &l);
        if (std::string(l.code) != "en") EXPECT_TRUE(fs::exists(kContent / "locale" / (std::string(l.code) + ".mo")));
    }
    EXPECT_EQ(lang::All().size(), 13u);
    EXPECT_EQ(lang::ById(0), nullptr);
}

TEST_F(Language, NumbersAreWrittenInEachLanguagesOwnWords) {
    struct Case {
        const char* code;
        int n;
        const char* words;
    };
    const Case cases[] = {
        {"en", 430, "four hundred and thirty"},   {"en", 347, "three hundred and forty-seven"},
        {"es", 430, "cuatrocientos treinta"},      {"es", 100, "cien"},
        {"es", 121, "ciento veintiuno"},           {"es", 516, "quinientos dieciséis"},
        {"pt-BR", 430, "quatrocentos e trinta"},   {"pt-BR", 100, "cem"},
        {"pt-BR", 347, "trezentos e quarenta e sete"},
        {"fr", 430, "quatre cent trente"},         {"fr", 200, "deux cents"},
        {"fr", 171, "cent soixante et onze"},      {"fr", 480, "quatre cent quatre-vingts"},
        {"fr", 999, "neuf cent quatre-vingt-dix-neuf"}, {"fr", 121, "cent vingt et un"},
        {"de", 430, "vierhundertdreißig"},         {"de", 101, "einhunderteins"},
        {"de", 121, "einhunderteinundzwanzig"},    {"de", 347, "dreihundertsiebenundvierzig"},
        {"it", 430, "quattrocentotrenta"},         {"it", 103, "centotré"},
        {"it", 128, "centoventotto"},              {"it", 321, "trecentoventuno"},
        {"it", 233, "duecentotrentatré"},
        {"tr", 430, "dört yüz otuz"},              {"tr", 100, "yüz"},
        {"tr", 347, "üç yüz kırk yedi"},
        {"ru", 430, "четыреста тридцать"},         {"ru", 215, "двести пятнадцать"},
        {"pl", 430, "czterysta trzydzieści"},      {"pl", 999, "dziewięćset dziewięćdziesiąt dziewięć"},
        {"id", 430, "empat ratus tiga puluh"},     {"id", 111, "seratus sebelas"},
        {"id", 117, "seratus tujuh belas"},
        {"hi", 430, "चार सौ तीस"},                 {"hi", 347, "तीन सौ सैंतालीस"},
        {"ar", 430, "أربعمئة وثلاثون"},            {"ar", 347, "ثلاثمئة وسبعة وأربعون"},
        {"ar", 212, "مئتان واثنا عشر"},
        {"zh-Hans", 430, "四百三十"},              {"zh-Hans", 305, "三百零五"},
        {"zh-Hans", 310, "三百一十"},              {"zh-Hans", 100, "一百"},
    };
    for (const Case& c : cases) EXPECT_EQ(lang::NumberInWords(c.n, c.code), c.words) << c.code << " " << c.n;
}

// Every number the grown-up check can ask has words of its own, which read back as it.
TEST_F(Language, EveryNumberOfTheCheckReadsBackFromItsWords) {
    for (const auto& l : lang::All()) {
        SCOPED_TRACE(l.code);
        ASSERT_TRUE(lang::Use(l.code, kContent));
        std::set<std::string> seen;
        for (int n = 100; n <= 999; ++n) {
            const std::string words = lang::NumberInWords(n);
            EXPECT_TRUE(seen.insert(words).second) << n << " has the words of another number";
            EXPECT_EQ(words.find_first_of("0123456789"), std::string::npos) << n;
            int back = -1;
            EXPECT_TRUE(lang::ReadNumberWords(words, back) && back == n) << n << " " << words;
        }
    }
}

TEST_F(Language, TextsAreTranslatedAndKeepTheirEnglishWhereThereIsNone) {
    ASSERT_TRUE(lang::Use("fr", kContent));
    EXPECT_STREQ(lang::Current().code, "fr");
    EXPECT_EQ(lang::Tr("Leave the game?"), "Quitter le jeu ?");
    EXPECT_EQ(lang::Tr("Chilly Pops"), "Chilly Pops"); // the name stays
    EXPECT_EQ(lang::Tr("no such text"), "no such text");
    EXPECT_EQ(lang::TrNumber("Try again in %d s", 12), "Réessayez dans 12 s");
    ASSERT_TRUE(lang::Use("en", kContent));
    EXPECT_EQ(lang::Tr("Leave the game?"), "Leave the game?");
    EXPECT_EQ(lang::TrNumber("Try again in %d s", 30), "Try again in 30 s");
}

TEST_F(Language, APraiseIsHeardInTheLanguagesVoiceAndAnyOtherClipAsItIs) {
    ASSERT_TRUE(lang::Use("ar", kContent));
    EXPECT_EQ(lang::VoiceClip("praise-great"), "ar/praise-great");
    EXPECT_EQ(lang::VoiceClip("praise-lots-of-milk"), "ar/praise-lots-of-milk");
    EXPECT_EQ(lang::VoiceClip("click"), "click"); // no recording of its own: the one clip there is
    ASSERT_TRUE(lang::Use("en", kContent));
    EXPECT_EQ(lang::VoiceClip("praise-great"), "praise-great");
}

// A catalogue that cannot be used leaves the game in English, said in one line naming the file.
TEST_F(Language, ADamagedOrMissingCatalogueFallsBackToEnglishSayingWhich) {
    const fs::path dir = fs::temp_directory_path() / ("chilly-lang-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
    fs::create_directories(dir / "locale");
    const std::string good = ReadAll(kContent / "locale" / "de.mo");
    ASSERT_GT(good.size(), 100u);
    struct Case {
        const char* what;
        std::string bytes; // empty: no file
        const char* says;
    };
    std::string farTable = good;
    farTable[15] = '\x7f'; // the table of English texts far past the end
    std::string farText = good;
    const auto originals = static_cast<std::size_t>(static_cast<unsigned char>(good[12])) |
                           static_cast<std::size_t>(static_cast<unsigned char>(good[13])) << 8;
    farText[originals + 8 + 7] = '\x7f'; // the second English text's offset (the first is the header's) far past the end
    const Case cases[] = {
        {"missing", "", "cannot be read"},
        {"empty file", std::string("\0", 1), "too short"},
        {"not a catalogue", "msgid \"Privacy\"\nmsgstr \"Datenschutz\"\n", "not a compiled catalogue"},
        {"cut in half", good.substr(0, good.size() / 2), "cut short"},
        {"table past its end", farTable, "its tables run past its end"},
        {"a text past its end", farText, "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "locale" / "de.mo");
        if (!c.bytes.empty()) std::ofstream(dir / "locale" / "de.mo", std::ios::binary) << c.bytes;
        ClearLog();
        EXPECT_FALSE(lang::Use("de", dir));
        EXPECT_STREQ(lang::Current().code, "en");
        EXPECT_EQ(lang::Tr("Privacy"), "Privacy");
        EXPECT_EQ(lang::NumberInWords(430), "four hundred and thirty");
        int lines = 0;
        for (const auto& line : LogLines()) lines += line.text.find("cannot be used") != std::string::npos;
        EXPECT_EQ(lines, 1);
        EXPECT_TRUE(LogContains((dir / "locale" / "de.mo").string() + " cannot be used"));
        EXPECT_TRUE(LogContains(c.says));
        EXPECT_TRUE(LogContains("the texts stay in English"));
    }
    // The same file whole works.
    std::ofstream(dir / "locale" / "de.mo", std::ios::binary) << good;
    EXPECT_TRUE(lang::Use("de", dir));
    EXPECT_EQ(lang::Tr("Privacy"), "Datenschutz");
    fs::remove_all(dir);
}

// A page fetches the font of a language's script as the game starts speaking it: the language
// in use stays until the font is in (never letters the game has not got), then changes; a font
// that cannot be had leaves the language as it was, said in the log.
compat::Letters gLetters = compat::Letters::There;
compat::Letters PageSays(std::string_view) { return gLetters; }

TEST_F(Language, ALanguageWhoseFontIsStillComingIsUsedOnceItIsIn) {
    lang::SetLettersHook(&PageSays);
    struct Case {
        const char* what;
        compat::Letters atChoice, atArrival; // what the page says when it is chosen, and after
        const char* spokenMeanwhile;         // while the font comes
        const char* spokenAfter;             // once the page's fetch ended
        const char* says;
    };
    const Case cases[] = {
        {"there already", compat::Letters::There, compat::Letters::There, "ar", "ar", "language: ar"},
        {"fetched", compat::Letters::Coming, compat::Letters::There, "fr", "ar", "its letters are being fetched"},
        {"fetched, then not to be had", compat::Letters::Coming, compat::Letters::Missing, "fr", "fr", "its letters cannot be fetched"},
        {"not to be had (offline, never fetched)", compat::Letters::Missing, compat::Letters::Missing, "fr", "fr",
         "the texts stay in fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLetters = compat::Letters::There;
        ASSERT_TRUE(lang::Use("fr", kContent));
        ClearLog();
        gLetters = c.atChoice;
        lang::Use("ar", kContent);
        EXPECT_STREQ(lang::Current().code, c.spokenMeanwhile);
        EXPECT_EQ(lang::Waiting(), c.atChoice == compat::Letters::Coming ? "ar" : "");
        if (std::string(c.spokenMeanwhile) == "fr") EXPECT_EQ(lang::Tr("Leave the game?"), "Quitter le jeu ?");
        gLetters = c.atArrival;
        EXPECT_EQ(lang::LettersIn(), c.atChoice == compat::Letters::Coming);
        EXPECT_STREQ(lang::Current().code, c.spokenAfter);
        EXPECT_EQ(lang::Waiting(), "");
        EXPECT_TRUE(LogContains(c.says));
    }
    // Another language chosen while one's font comes: the later choice is the one waited for.
    gLetters = compat::Letters::Coming;
    lang::Use("ar", kContent);
    lang::Use("zh-Hans", kContent);
    EXPECT_EQ(lang::Waiting(), "zh-Hans");
    gLetters = compat::Letters::There;
    lang::Use("de", kContent); // and one that needs none: used at once, nothing waits
    EXPECT_STREQ(lang::Current().code, "de");
    EXPECT_FALSE(lang::LettersIn());
    EXPECT_STREQ(lang::Current().code, "de");
}

} // namespace
