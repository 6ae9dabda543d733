// The grown-up check in front of the ways out of the game, the consent panel, and the advert
// test panel's counters.
#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "game/ads/AdsCallingScript.h"
#include "game/ads/ConcentAndPolicy.h"
#include "game/ads/GrownUpCheck.h"
#include "game/ads/MobAdsNetwork.h"
#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/PointerRouter.h"
#include "platform/Settings.h"
#include "platform/Ui.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// The scene holds nothing but a camera, so the words, keys and texts the tests look up by name
// come from GrownUpCheck::Ask itself.
constexpr const char* kBareScene = R"({ "objects": [ { "name": "Camera", "components": [ { "type": "Camera" } ] } ] })";

// Types `digits` on the check's keypad, as a grown-up would.
void Type(GrownUpCheck& check, const std::string& digits) {
    // Each character is pressed as its own digit, so leading zeros count: "000" is three presses
    // of the 0 key.
    for (char d : digits) check.Key(d - '0');
}
// Reads the number at the moment of the call. A wrong answer changes it, so a copy taken earlier
// would no longer pass.
void Answer(GrownUpCheck& check) { Type(check, std::to_string(check.number)); }

// FindAny also reaches objects that are switched off, so a text can be read while its part of the
// panel is hidden. The object and its Text must exist, as neither pointer is tested.
std::string TextOf(test::TestRuntime& t, const char* name) { return t->FindAny(name)->GetComponent<Text>()->text; }

TEST(GrownUpCheck, NumbersAreWrittenAsAGrownUpReadsThem) {
    struct Case { int n; const char* words; };
    // 20 and 0 lie outside the 100 to 999 the check asks for; they exercise the words below a
    // hundred on their own, without a leading "hundred and".
    for (Case c : {Case{100, "one hundred"}, Case{105, "one hundred and five"}, Case{117, "one hundred and seventeen"},
                   Case{340, "three hundred and forty"}, Case{347, "three hundred and forty-seven"},
                   Case{999, "nine hundred and ninety-nine"}, Case{20, "twenty"}, Case{0, "zero"}})
        EXPECT_EQ(GrownUpCheck::InWords(c.n), c.words);
}

TEST(GrownUpCheck, OnlyTheNumberTypedRunsWhatWasAsked) {
    enum class Do { Right, Wrong, Close };
    // Each way of ending gets its own runtime, so a wrong answer in one turn is not followed by
    // another in the same game.
    for (Do d : {Do::Right, Do::Wrong, Do::Close}) {
        test::TestRuntime t;
        t.Scene(kBareScene);
        t.Frames(1);
        int passed = 0;
        GrownUpCheck* check = GrownUpCheck::Ask([&] { ++passed; }, "the store page");
        ASSERT_EQ(GrownUpCheck::Current(), check);
        const int asked = check->number;
        EXPECT_GE(asked, 100);
        EXPECT_LE(asked, 999);
        EXPECT_EQ(TextOf(t, "GrownUpWords"), GrownUpCheck::InWords(asked)) << "written in words, no digits";
        EXPECT_EQ(TextOf(t, "GrownUpEntry"), "_ _ _");
        if (d == Do::Right) {
            // With 347 asked, "34" is typed first and the entry reads "3 4 _"; the "7" typed
            // further down is the third digit, which gets the answer judged.
            Type(*check, std::to_string(asked).substr(0, 2));
            const std::string typed = std::to_string(asked);
            EXPECT_EQ(TextOf(t, "GrownUpEntry"), typed.substr(0, 1) + " " + typed.substr(1, 1) + " _");
            EXPECT_EQ(passed, 0) << "not before the last digit";
            Type(*check, std::to_string(asked).substr(2));
        } else if (d == Do::Wrong) {
            // The wrong number must also have three digits: 999 + 1 is 1000, whose fourth key
            // would come after the answer was already judged.
            Type(*check, std::to_string(asked == 999 ? 998 : asked + 1));
        } else {
            check->Cancel();
        }
        t.Frames(1);
        EXPECT_EQ(passed, d == Do::Right ? 1 : 0);
        // A single wrong answer leaves the same check open, so this turn ends here and skips the
        // expectations below, which are for a check that has gone.
        if (d == Do::Wrong) {
            // still up, with another number and a word for the grown-up
            ASSERT_EQ(GrownUpCheck::Current(), check);
            EXPECT_NE(check->number, asked);
            EXPECT_EQ(TextOf(t, "GrownUpEntry"), "_ _ _");
            EXPECT_EQ(TextOf(t, "GrownUpNote"), "Not quite. Here is a new number.");
            continue;
        }
        EXPECT_EQ(GrownUpCheck::Current(), nullptr);
        EXPECT_EQ(t->Find("GrownUpWords"), nullptr);
    }
}

TEST(GrownUpCheck, ASecondAskReplacesTheFirst) {
    test::TestRuntime t;
    t.Scene(kBareScene);
    t.Frames(1);
    int first = 0, second = 0;
    GrownUpCheck::Ask([&] { ++first; }, "one");
    GrownUpCheck* check = GrownUpCheck::Ask([&] { ++second; }, "two");
    t.Frames(1);
    ASSERT_EQ(GrownUpCheck::Current(), check);
    // Copied before answering, so that exactly the keys that passed can be pressed again. No frame
    // runs between the two, which shows that the check stops listening at once and not only after
    // the next frame.
    const std::string digits = std::to_string(check->number);
    Answer(*check);
    Type(*check, digits); // more presses of the keys do nothing more
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(GrownUpCheck, TwoWrongAnswersCloseItForThirtySecondsEvenAcrossClosing) {
    test::TestRuntime t;
    t.Scene(kBareScene);
    t.Frames(1);
    int passed = 0;
    // Numbers asked lie between 100 and 999, so the "000" typed throughout this test is wrong
    // whatever number comes up.
    auto pass = [&] { ++passed; };
    // one wrong answer, closed, opened again: the second wrong answer still counts
    Type(*GrownUpCheck::Ask(pass, "the store page"), "000");
    GrownUpCheck::Current()->Cancel();
    t.Frames(1);
    GrownUpCheck* check = GrownUpCheck::Ask(pass, "the store page");
    Type(*check, "000");
    ASSERT_TRUE(check->locked());
    // Locking hides the keys and the words but leaves the panel up with its note, so these two are
    // looked up with FindAny, which finds inactive objects as well.
    EXPECT_FALSE(t->FindAny("GrownUpKeys")->activeSelf());
    EXPECT_FALSE(t->FindAny("GrownUpWords")->activeSelf());
    EXPECT_EQ(TextOf(t, "GrownUpAsk"), "Two wrong answers: closed for now");
    EXPECT_EQ(TextOf(t, "GrownUpNote"), "Try again in 30 s");
    EXPECT_TRUE(t->Find("GrownUpClose")) << "a child can always close it";
    // closed and opened again: still shut, the seconds going down; keys do nothing
    check->Cancel();
    // The lock runs on game time even while no check is open: 30 s less these 10 leaves the 20 s
    // shown when it is asked for again.
    t.Run(10);
    check = GrownUpCheck::Ask(pass, "the store page");
    ASSERT_TRUE(check->locked());
    EXPECT_EQ(TextOf(t, "GrownUpNote"), "Try again in 20 s");
    // Even the right number must do nothing during the lock; passed is still 0 further down.
    Type(*check, std::to_string(check->number));
    // 10 + 19.9 s have now gone by. The tenth of a second left is rounded up to "1 s", so the note
    // does not show 0 while the check is still shut. The 0.15 s that follow go just past the 30.
    t.Run(19.9);
    EXPECT_TRUE(check->locked());
    EXPECT_EQ(TextOf(t, "GrownUpNote"), "Try again in 1 s");
    EXPECT_EQ(passed, 0);
    // after 30 s of game time: open again, a new number, two answers again
    t.Run(0.15);
    ASSERT_FALSE(check->locked());
    EXPECT_TRUE(t->Find("GrownUpKeys"));
    EXPECT_EQ(TextOf(t, "GrownUpAsk"), "For grown-ups: type this number");
    // The count of wrong answers starts again after a lock. If the old ones were kept, this first
    // mistake would shut the check at once.
    Type(*check, "000");
    EXPECT_FALSE(check->locked());
    Answer(*check);
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(GrownUpCheck::LockSecondsLeft(), 0);
}

// A child who cannot read taps at random: over the whole screen (the dim, the panel, the keys,
// the close button) or only on the keys, a few taps or many, each try with the check fresh (any
// lock run out). A try ends when the check has gone or closed itself.
TEST(GrownUpCheck, RandomTapsPassAtMostOnceInAHundredTries) {
    enum class Where { Screen, Keys };
    struct Case { uint32_t seed; Where where; int taps; };
    // Three taps are just enough for one answer when all of them hit keys; the larger counts leave
    // room for the second wrong answer that locks the check.
    const Case cases[] = {{1, Where::Screen, 3}, {2, Where::Screen, 12}, {3, Where::Screen, 40},
                          {4, Where::Keys, 3},   {5, Where::Keys, 8},    {6, Where::Keys, 30}};
    for (const Case& c : cases) {
        test::TestRuntime t;
        t.Scene(kBareScene);
        t.Frames(1);
        std::mt19937 gen(c.seed);
        int passes = 0, answers = 0;
        // A tap takes two frames, one with the pointer held and one with it released, both at the
        // same pixel. InputState describes a state and not an event, so the release has to be a
        // frame of its own.
        auto tapAt = [&](Vec2 pixel) {
            InputState in;
            in.pointer = pixel;
            in.held = true;
            t.Frames(1, in);
            in.held = false;
            t.Frames(1, in);
        };
        for (int tryNo = 0; tryNo < 100; ++tryNo) {
            // The extra 0.1 s carries the clock past the end of the lock, so the try does not
            // begin shut. One wrong answer from the try before still counts, as closing the check
            // does not clear it.
            if (GrownUpCheck::LockSecondsLeft() > 0) t.Run(GrownUpCheck::LockSecondsLeft() + 0.1);
            GrownUpCheck::Ask([&] { ++passes; }, "the store page");
            t.Frames(1);
            for (int i = 0; i < c.taps; ++i) {
                GrownUpCheck* check = GrownUpCheck::Current();
                if (!check || check->locked()) break;
                // Taken before the tap, because a judged answer empties the entry or removes the
                // check, and the length could not be read afterwards.
                const std::size_t before = check->entry.size();
                Vec2 pixel;
                if (c.where == Where::Screen) {
                    pixel = {std::uniform_real_distribution<float>(0, static_cast<float>(t->screenWidth()))(gen),
                             std::uniform_real_distribution<float>(0, static_cast<float>(t->screenHeight()))(gen)};
                } else {
                    const std::string key = "GrownUpKey" + std::to_string(std::uniform_int_distribution<int>(0, 9)(gen));
                    const UiRect r = t->Find(key)->GetComponent<Image>()->rect();
                    // Picks a point within nine tenths of the key's half size, so the tap stays
                    // off its edges: a centre of 100 and a half width of 50 give 55 to 145. The
                    // rectangle is in canvas units while InputState takes pixels, hence the
                    // conversion below.
                    const Vec2 at{r.center.x + std::uniform_real_distribution<float>(-0.9f, 0.9f)(gen) * r.half.x,
                                  r.center.y + std::uniform_real_distribution<float>(-0.9f, 0.9f)(gen) * r.half.y};
                    pixel = t->pointer().CanvasToPixel(at);
                }
                tapAt(pixel);
                GrownUpCheck* after = GrownUpCheck::Current();
                // With two of the three digits in, a tap that empties the entry or ends the check
                // is counted as an answer. A tap that misses the keys leaves the two digits
                // standing and is not.
                if (before == GrownUpCheck::kDigits - 1 && (!after || after->entry.empty())) ++answers;
            }
            // Closes a check the taps left open, so that the next try starts with an empty entry.
            if (GrownUpCheck* check = GrownUpCheck::Current()) check->Cancel();
            t.Frames(1);
        }
        // Random keys give one of 1000 digit strings, and a try allows at most two answers before
        // the lock, so 100 tries expect about 200 / 1000 = 0.2 passes.
        EXPECT_LE(passes, 1) << "seed " << c.seed << ", " << c.taps << " taps a try";
        std::printf("seed %u, %d taps a try: %d answers, %d passes in 100 tries\n", c.seed, c.taps, answers, passes);
        // the taps did reach the keypad: a try of many key taps answers twice and locks
        if (c.where == Where::Keys && c.taps >= 8) EXPECT_GE(answers, 190) << "seed " << c.seed;
        // Taps over the whole screen often miss the keys or close the check, so far fewer answers
        // are required here than the 190 of a possible 200 for taps on the keys.
        if (c.where == Where::Screen && c.taps >= 40) EXPECT_GE(answers, 50) << "seed " << c.seed;
    }
}

// Both panels start inactive, so one that is found active was opened by ConcentAndPolicy, which is
// given them by object name.
constexpr const char* kConsentScene = R"({ "objects": [
  { "name": "AdsService", "components": [ { "type": "MobAdsNetwork", "PackageName": "io.chillypops.game", "InterstitialIds": ["i/0"] } ] },
  { "name": "Consent", "components": [ { "type": "ConcentAndPolicy", "consentPanel": "Question", "privacyPanel": "Privacy" } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Question", "active": false }, { "name": "Privacy", "active": false } ] } ] })";

struct ConsentTest : ::testing::Test {
    test::TestRuntime t{test::FixtureContent(), 64};
    ConcentAndPolicy& Panel() { return *t->Find("Consent")->GetComponent<ConcentAndPolicy>(); }
    LocalAdsSdk& Sdk() { return static_cast<LocalAdsSdk&>(t->ads()); }
    bool Shown(const char* name) { return t->FindAny(name)->activeSelf(); }
    // The mode is set before the scene loads because a stored answer lets the adverts start
    // without any further call. A test that needs such an answer must store it before calling
    // this.
    void Open() {
        Sdk().SetMode(LocalAdsMode::Fill);
        t.Scene(kConsentScene, 0);
        t.Frames(1);
    }
};

TEST_F(ConsentTest, TheQuestionIsAskedOnlyWhileThereIsNoAnswer) {
    struct Case { bool present; int value; bool asked; bool npa; };
    // Whether the question comes up depends on a value being stored, not on which one: 7 counts as
    // an answer, yet only 1 drops the npa extra.
    for (Case c : {Case{false, 0, true, true}, Case{true, 0, false, true}, Case{true, 1, false, false}, Case{true, 7, false, true}}) {
        test::TestRuntime rt{test::FixtureContent(), 64};
        if (c.present) rt->settings().SetInt("ConsentSet", c.value);
        static_cast<LocalAdsSdk&>(rt->ads()).SetMode(LocalAdsMode::Fill);
        rt.Scene(kConsentScene, 0);
        rt.Frames(1);
        // Two seconds are long enough for the first loads to be asked for, so an empty list in the
        // unanswered case means they were held back and not merely late.
        rt.Run(2);
        auto& sdk = static_cast<LocalAdsSdk&>(rt->ads());
        EXPECT_EQ(rt->FindAny("Question")->activeSelf(), c.asked) << c.present << " " << c.value;
        if (c.asked) {
            EXPECT_TRUE(sdk.loads().empty()) << "no advert before an answer";
            EXPECT_FALSE(sdk.initialized());
            continue;
        }
        ASSERT_FALSE(sdk.loads().empty());
        EXPECT_EQ(sdk.loads().front().request.Extra("npa") != nullptr, c.npa) << c.value;
        EXPECT_EQ(sdk.secondNetworkConsent(), !c.npa);
    }
}

TEST_F(ConsentTest, AnAnswerNeedsAGrownUpAndStartsTheAdverts) {
    Open();
    ASSERT_TRUE(Shown("Question"));
    // Decline stores nothing by itself; it opens the check, and the answer is written only once
    // the right number has been typed.
    Panel().Decline();
    GrownUpCheck* check = GrownUpCheck::Current();
    ASSERT_NE(check, nullptr);
    Type(*check, "000");
    EXPECT_FALSE(t->settings().HasKey("ConsentSet"));
    EXPECT_TRUE(Shown("Question"));
    check->Cancel();
    // The wrong answer above still counts after closing, so this second check has to be answered
    // correctly at the first go or it would lock.
    Panel().Decline();
    Answer(*GrownUpCheck::Current());
    EXPECT_EQ(t->settings().GetInt("ConsentSet"), 0);
    EXPECT_FALSE(Shown("Question"));
    t.Run(1.5);
    ASSERT_EQ(Sdk().loads().size(), 3u);
    EXPECT_NE(Sdk().loads().back().request.Extra("npa"), nullptr);
    // changed later: the next request follows, and the mediated network's flag with it
    Panel().ShowConsent();
    EXPECT_TRUE(Shown("Question"));
    Panel().Accept();
    Answer(*GrownUpCheck::Current());
    EXPECT_EQ(t->settings().GetInt("ConsentSet"), 1);
    EXPECT_TRUE(Sdk().secondNetworkConsent());
    // The request is recorded during the call, so the last load is this banner with no frame run
    // in between. Consent is looked up for each request, which is why the change shows without a
    // restart.
    MobAdsNetwork::instance->loadBanner();
    EXPECT_EQ(Sdk().loads().back().request.Extra("npa"), nullptr);
    // the privacy text opens and closes on its own
    Panel().ShowPrivacy();
    EXPECT_TRUE(Shown("Privacy"));
    Panel().PrivacyOkay();
    EXPECT_FALSE(Shown("Privacy"));
}

TEST_F(ConsentTest, ADeclineInAnotherCopyOfTheGameCountsFromTheNextRequest) {
    // Stored before the scene opens, so the question is skipped and the adverts start by
    // themselves with consent given.
    t->settings().SetInt("ConsentSet", 1);
    Open();
    t.Run(1.5);
    ASSERT_FALSE(Sdk().loads().empty());
    EXPECT_EQ(Sdk().loads().back().request.Extra("npa"), nullptr);
    // A second window on the same data folder, where a grown-up says no.
    ASSERT_TRUE(Settings(t->settings().File()).SetInt("ConsentSet", 0));
    // The running game still has the Settings object it started with, which held 1. The npa extra
    // on this request shows that the other copy's write was picked up.
    MobAdsNetwork::instance->loadBanner();
    ASSERT_NE(Sdk().loads().back().request.Extra("npa"), nullptr);
    EXPECT_EQ(*Sdk().loads().back().request.Extra("npa"), "1");
    // This copy's own later writes keep the decline too.
    ASSERT_TRUE(t->settings().SetInt("Muted", 1));
    // A third Settings object reads the file afresh. Writing Muted must not put back the 1 this
    // copy began with.
    EXPECT_EQ(Settings(t->settings().File()).GetInt("ConsentSet"), 0);
}

constexpr const char* kPanelScene = R"({ "objects": [
  { "name": "AdsService", "components": [ { "type": "MobAdsNetwork", "PackageName": "io.chillypops.game", "InterstitialIds": ["i/0"] } ] },
  { "name": "AdsPanel", "components": [ { "type": "AdsCallingScript", "successCount": "Wins", "failCOunt": "Losses" } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Wins", "components": [ { "type": "Text", "text": "0" } ] },
    { "name": "Losses", "components": [ { "type": "Text", "text": "0" } ] } ] } ] })";

TEST(AdsTestPanel, StartingAgainShowsZeroButTheCountsGoOn) {
    test::TestRuntime t{test::FixtureContent(), 64};
    auto& sdk = static_cast<LocalAdsSdk&>(t->ads());
    sdk.SetMode(LocalAdsMode::Fill);
    t.Scene(kPanelScene, 0);
    t.Frames(1);
    auto* panel = t->Find("AdsPanel")->GetComponent<AdsCallingScript>();
    auto label = [&](const char* name) { return t->Find(name)->GetComponent<Text>()->text; };
    // The failure is reported within the call, so the label can be read with no frame in between.
    panel->ShowRewardedAd(); // before the adverts started
    EXPECT_EQ(label("Losses"), "1");
    // Puts the labels back to 0 but leaves the counts alone: the one failure so far is hidden here
    // and turns up again in the "2" near the end.
    panel->InitializeAds();
    EXPECT_EQ(label("Losses"), "0");
    t.Run(1.2);
    panel->ShowRewardedAd();
    // Stays past the countdown so the reward is earned before the advert is closed; closing
    // earlier would count neither a win nor a loss.
    t.Run(LocalAdsSdk::kRewardSeconds + 0.2);
    sdk.PressAt(LocalAdsSdk::kCloseCenter);
    t.Frames(2);
    EXPECT_EQ(label("Wins"), "1");
    panel->InitializeAds();
    EXPECT_EQ(label("Wins"), "0");
    // Closing the advert two frames ago began a new load, which takes half a second to arrive, so
    // this show fails. With the one before the start that makes two losses.
    panel->ShowRewardedAd(); // reloading: not ready yet
    EXPECT_EQ(label("Losses"), "2");
    EXPECT_EQ(panel->success, 1);
}

} // namespace
