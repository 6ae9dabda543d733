// The grown-up check in front of the ways out of the game, the consent panel, and the advert
// test panel's counters.
#include <gtest/gtest.h>

#include "game/ads/AdsCallingScript.h"
#include "game/ads/ConcentAndPolicy.h"
#include "game/ads/GrownUpCheck.h"
#include "game/ads/MobAdsNetwork.h"
#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Ui.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

TEST(GrownUpCheck, OnlyTheRightSumRunsWhatWasAsked) {
    enum class Do { Right, Wrong, Close };
    for (Do d : {Do::Right, Do::Wrong, Do::Close}) {
        test::TestRuntime t;
        t.Scene(R"({ "objects": [ { "name": "Camera", "components": [ { "type": "Camera" } ] } ] })");
        t.Frames(1);
        int passed = 0;
        GrownUpCheck* check = GrownUpCheck::Ask([&] { ++passed; }, "the store page");
        ASSERT_EQ(GrownUpCheck::Current(), check);
        EXPECT_EQ(check->choices[static_cast<std::size_t>(check->right)], check->first + check->second);
        for (int i = 0; i < 3; ++i)
            if (i != check->right) EXPECT_NE(check->choices[static_cast<std::size_t>(i)], check->first + check->second);
        EXPECT_GE(check->first + check->second, 11) << "a sum a small child cannot do yet";
        if (d == Do::Right) check->Pick(check->right);
        else if (d == Do::Wrong) check->Pick((check->right + 1) % 3);
        else check->Cancel();
        t.Frames(1);
        EXPECT_EQ(passed, d == Do::Right ? 1 : 0);
        EXPECT_EQ(GrownUpCheck::Current(), nullptr);
        EXPECT_EQ(t->Find("GrownUpSum"), nullptr);
    }
}

TEST(GrownUpCheck, ASecondAskReplacesTheFirst) {
    test::TestRuntime t;
    t.Scene(R"({ "objects": [ { "name": "Camera", "components": [ { "type": "Camera" } ] } ] })");
    t.Frames(1);
    int first = 0, second = 0;
    GrownUpCheck::Ask([&] { ++first; }, "one");
    GrownUpCheck* check = GrownUpCheck::Ask([&] { ++second; }, "two");
    t.Frames(1);
    ASSERT_EQ(GrownUpCheck::Current(), check);
    check->Pick(check->right);
    check->Pick(check->right); // a second press of the same button does nothing more
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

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
    void Open() {
        Sdk().SetMode(LocalAdsMode::Fill);
        t.Scene(kConsentScene, 0);
        t.Frames(1);
    }
};

TEST_F(ConsentTest, TheQuestionIsAskedOnlyWhileThereIsNoAnswer) {
    struct Case { bool present; int value; bool asked; bool npa; };
    for (Case c : {Case{false, 0, true, true}, Case{true, 0, false, true}, Case{true, 1, false, false}, Case{true, 7, false, true}}) {
        test::TestRuntime rt{test::FixtureContent(), 64};
        if (c.present) rt->settings().SetInt("ConsentSet", c.value);
        static_cast<LocalAdsSdk&>(rt->ads()).SetMode(LocalAdsMode::Fill);
        rt.Scene(kConsentScene, 0);
        rt.Frames(1);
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
    Panel().Decline();
    GrownUpCheck* check = GrownUpCheck::Current();
    ASSERT_NE(check, nullptr);
    check->Pick((check->right + 2) % 3);
    EXPECT_FALSE(t->settings().HasKey("ConsentSet"));
    EXPECT_TRUE(Shown("Question"));
    Panel().Decline();
    GrownUpCheck::Current()->Pick(GrownUpCheck::Current()->right);
    EXPECT_EQ(t->settings().GetInt("ConsentSet"), 0);
    EXPECT_FALSE(Shown("Question"));
    t.Run(1.5);
    ASSERT_EQ(Sdk().loads().size(), 3u);
    EXPECT_NE(Sdk().loads().back().request.Extra("npa"), nullptr);
    // changed later: the next request follows, and the mediated network's flag with it
    Panel().ShowConsent();
    EXPECT_TRUE(Shown("Question"));
    Panel().Accept();
    GrownUpCheck::Current()->Pick(GrownUpCheck::Current()->right);
    EXPECT_EQ(t->settings().GetInt("ConsentSet"), 1);
    EXPECT_TRUE(Sdk().secondNetworkConsent());
    MobAdsNetwork::instance->loadBanner();
    EXPECT_EQ(Sdk().loads().back().request.Extra("npa"), nullptr);
    // the privacy text opens and closes on its own
    Panel().ShowPrivacy();
    EXPECT_TRUE(Shown("Privacy"));
    Panel().PrivacyOkay();
    EXPECT_FALSE(Shown("Privacy"));
}

TEST_F(ConsentTest, ADeclineInAnotherCopyOfTheGameCountsFromTheNextRequest) {
    t->settings().SetInt("ConsentSet", 1);
    Open();
    t.Run(1.5);
    ASSERT_FALSE(Sdk().loads().empty());
    EXPECT_EQ(Sdk().loads().back().request.Extra("npa"), nullptr);
    // A second window on the same data folder, where a grown-up says no.
    ASSERT_TRUE(Settings(t->settings().File()).SetInt("ConsentSet", 0));
    MobAdsNetwork::instance->loadBanner();
    ASSERT_NE(Sdk().loads().back().request.Extra("npa"), nullptr);
    EXPECT_EQ(*Sdk().loads().back().request.Extra("npa"), "1");
    // This copy's own later writes keep the decline too.
    ASSERT_TRUE(t->settings().SetInt("Muted", 1));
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
    panel->ShowRewardedAd(); // before the adverts started
    EXPECT_EQ(label("Losses"), "1");
    panel->InitializeAds();
    EXPECT_EQ(label("Losses"), "0");
    t.Run(1.2);
    panel->ShowRewardedAd();
    t.Run(LocalAdsSdk::kRewardSeconds + 0.2);
    sdk.PressAt(LocalAdsSdk::kCloseCenter);
    t.Frames(2);
    EXPECT_EQ(label("Wins"), "1");
    panel->InitializeAds();
    EXPECT_EQ(label("Wins"), "0");
    panel->ShowRewardedAd(); // reloading: not ready yet
    EXPECT_EQ(label("Losses"), "2");
    EXPECT_EQ(panel->success, 1);
}

} // namespace
