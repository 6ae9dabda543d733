// Adverts loaded by the service on our local SDK: the consent extra of every request, the
// children's extras, the interstitial id rotation, the marks and the boxes for grown-ups, the rewarded advert's callbacks, one log line per event, and the
// growing pause after failed loads.
#include <algorithm>

#include <gtest/gtest.h>

#include "game/ads/MobAdsNetwork.h"
#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// Drives the service through its whole advert cycle on the local SDK, which records every request
// and answers it some frames later. Start picks how the SDK answers and loads the scene, then
// Ready initialises the service and waits for the first interstitial, banner and rewarded advert.
// From there a close or a failure leads to the next interstitial or rewarded request, so the tests
// read the order, ids and times of the recorded loads, the callbacks' counts and the log. Time
// must be run between steps, because no event arrives inside the call that caused it.
constexpr const char* kService = R"({ "objects": [
  { "name": "AdsService", "components": [ { "type": "MobAdsNetwork", "PackageName": "io.chillypops.game",
    "InterstitialIds": ["inter/0", "inter/1", "inter/2"] } ] } ] })";

struct Adverts : ::testing::Test {
    test::TestRuntime t{test::FixtureContent(), 64};
    // The mode is set before the scene exists, so the first load already meets it.
    void Start(LocalAdsMode mode = LocalAdsMode::Fill, const char* scene = kService) {
        Sdk().SetMode(mode);
        t.Scene(scene, 0);
        t.Frames(1);
    }
    MobAdsNetwork& Service() { return *MobAdsNetwork::instance; }
    LocalAdsSdk& Sdk() { return static_cast<LocalAdsSdk&>(t->ads()); }
    void Ready() {
        Service().InitializeAds();
        // Initialisation takes 0.5 s and the loads it starts another 0.5 s, so 1.2 s leaves a
        // small margin. In Fail mode the first retry, due at 2 s, has not been asked yet.
        t.Run(1.2); // initialised, then every first load answered
    }
    // Requests are listed when they are asked, so loads that fail later are included, in order.
    std::vector<std::string> InterstitialIdsLoaded() {
        std::vector<std::string> ids;
        for (auto& l : Sdk().loads())
            if (l.kind == AdKind::Interstitial) ids.push_back(l.unitId);
        return ids;
    }
    int Lines(const std::string& text) {
        int n = 0;
        for (auto& l : LogLines()) n += l.text.find(text) != std::string::npos;
        return n;
    }
    void Close() { Sdk().PressAt(LocalAdsSdk::kCloseCenter); }
};

TEST_F(Adverts, EveryRequestIsNonPersonalisedUnlessConsentIsOne) {
    struct Case { bool present; int value; bool npa; bool secondNetwork; };
    for (Case c : {Case{false, 0, true, false}, Case{true, 0, true, false}, Case{true, 2, true, false},
                   Case{true, -1, true, false}, Case{true, 1, false, true}}) {
        test::TestRuntime rt{test::FixtureContent(), 64};
        if (c.present) rt->settings().SetInt("ConsentSet", c.value);
        static_cast<LocalAdsSdk&>(rt->ads()).SetMode(LocalAdsMode::Fill);
        rt.Scene(kService, 0);
        rt.Frames(1);
        MobAdsNetwork::instance->InitializeAds();
        rt.Run(1);
        auto& sdk = static_cast<LocalAdsSdk&>(rt->ads());
        ASSERT_EQ(sdk.loads().size(), 3u) << "an interstitial, a banner and a rewarded advert";
        for (auto& l : sdk.loads()) {
            const std::string* npa = l.request.Extra("npa");
            EXPECT_EQ(npa != nullptr, c.npa) << AdKindName(l.kind) << " present " << c.present << " value " << c.value;
            if (npa) EXPECT_EQ(*npa, "1");
            EXPECT_TRUE(l.request.HasKeyword("game"));
            // for a child, whatever the answer
            ASSERT_NE(l.request.Extra("tag_for_child_directed_treatment"), nullptr);
            EXPECT_EQ(*l.request.Extra("tag_for_child_directed_treatment"), "1");
            ASSERT_NE(l.request.Extra("max_ad_content_rating"), nullptr);
            EXPECT_EQ(*l.request.Extra("max_ad_content_rating"), "G");
        }
        EXPECT_EQ(sdk.secondNetworkConsent(), c.secondNetwork);
        EXPECT_TRUE(sdk.iOSAppPauseOnBackground());
    }
}

TEST_F(Adverts, NothingIsLoadedBeforeInitialisationAndTheOrderIsInterstitialBannerRewarded) {
    Start();
    t.Run(2);
    EXPECT_TRUE(Sdk().loads().empty());
    Ready();
    ASSERT_EQ(Sdk().loads().size(), 3u);
    EXPECT_EQ(Sdk().loads()[0].kind, AdKind::Interstitial);
    EXPECT_EQ(Sdk().loads()[1].kind, AdKind::Banner);
    EXPECT_EQ(Sdk().loads()[1].unitId, MobAdsNetwork::kTestBannerId);
    EXPECT_EQ(Sdk().loads()[2].kind, AdKind::Rewarded);
    EXPECT_EQ(Service().interstitialCounter, 0);
    EXPECT_TRUE(LogContains("Ads SDK: load interstitial inter/0 keywords [game] extras {npa=1 tag_for_child_directed_treatment=1 max_ad_content_rating=G}"));
}

TEST_F(Adverts, InterstitialIdsRotateOverClosesAndFailures) {
    Start();
    Ready();
    // shown and closed with the pointer: the next id loads at once
    Service().ShowInterstitial();
    t.Frames(1);
    ASSERT_TRUE(Sdk().interstitialOpen());
    Close();
    t.Run(1);
    EXPECT_FALSE(Sdk().interstitialOpen());
    // two failed loads: the rotation goes on over them
    Sdk().SetMode(LocalAdsMode::Fail);
    Service().ShowInterstitial();
    t.Frames(1);
    Close();
    // The close asks for inter/2 at once. It fails at 0.5 s, inter/0 follows after the 1 s pause
    // at 1.5 s and fails at 2 s, and inter/1 follows after 2 s more at 4 s. The index wraps from 2
    // to 0 on the way.
    t.Run(5);
    Sdk().SetMode(LocalAdsMode::Fill);
    t.Run(5);
    std::vector<std::string> ids = InterstitialIdsLoaded();
    ASSERT_GE(ids.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 5),
              (std::vector<std::string>{"inter/0", "inter/1", "inter/2", "inter/0", "inter/1"}));
}

TEST_F(Adverts, FailedLoadsAreRetriedAfterAPauseThatDoublesUpToAMinute) {
    Start(LocalAdsMode::Fail);
    Ready();
    // The first seven requests span 66 s, and later ones come every 60.5 s, which gives about 15
    // in ten minutes. A pause without growth would give hundreds.
    t.Run(600);
    std::vector<double> at;
    for (auto& l : Sdk().loads())
        if (l.kind == AdKind::Interstitial) at.push_back(l.at);
    ASSERT_GE(at.size(), 8u);
    // each load fails half a second after it was asked; then the pause: 1, 2, 4 ... 60 seconds
    const double pauses[] = {1, 2, 4, 8, 16, 32, 60, 60};
    // The pause after 32 s would be 64 and is cut to 60. The tolerance of 0.05 s is about three
    // frames, since requests and answers fall on frame boundaries.
    for (std::size_t i = 0; i + 1 < at.size() && i < 8; ++i)
        EXPECT_NEAR(at[i + 1] - at[i], LocalAdsSdk::kLoadDelay + pauses[i], 0.05) << "retry " << i;
    EXPECT_LT(at.size(), 20u) << "no spinning";
    EXPECT_EQ(Lines("HandleFailedToReceiveAd event received with message: "), 1) << "the banner is not retried";
    EXPECT_GE(Lines("RewardedAdFailedToLoad event received with message: "), 8);
    // a load that succeeds starts the pause at one second again
    Sdk().SetMode(LocalAdsMode::Fill);
    // The longest wait is a 60 s pause plus the 0.5 s load, so 61 s is enough for a retry to
    // succeed, and success is what resets the pause.
    t.Run(61);
    EXPECT_EQ(Service().interstitialRetry(), MobAdsNetwork::kFirstRetry);
    EXPECT_EQ(Service().rewardedRetry(), MobAdsNetwork::kFirstRetry);
}

TEST_F(Adverts, AnEmptyInterstitialListLoadsNoneAndWarnsOnce) {
    Start(LocalAdsMode::Fill, R"({ "objects": [ { "name": "AdsService", "components": [
        { "type": "MobAdsNetwork", "PackageName": "io.chillypops.game" } ] } ] })");
    // Three calls reach the empty list: the load after initialisation, the show and the explicit
    // load. Together they write one warning.
    Ready();
    Service().ShowInterstitial();
    Service().LoadInterstitial();
    t.Run(2);
    EXPECT_TRUE(InterstitialIdsLoaded().empty());
    EXPECT_EQ(Lines("InterstitialIds is empty"), 1);
    EXPECT_EQ(Sdk().loads().size(), 2u) << "the banner and the rewarded advert still load";
}

TEST_F(Adverts, RewardedAdvertReportsOnlyWhatHappened) {
    int success = 0, fail = 0;
    auto show = [&] { Service().ShowRewardedAd([&] { ++success; }, [&] { ++fail; }); };
    Start();
    show(); // before initialisation: fails only
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(success, 0);
    Ready();
    // closed before the countdown ends: nothing is reported, the next one loads at once
    show();
    // Long enough for the advert to open, but shorter than the reward countdown.
    t.Run(1);
    ASSERT_TRUE(Sdk().rewardedOpen());
    const std::size_t loads = Sdk().loads().size();
    Close();
    t.Frames(2);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(Sdk().loads().size(), loads + 1);
    EXPECT_EQ(Sdk().loads().back().kind, AdKind::Rewarded);
    // watched to the end: the reward, then closed
    t.Run(1);
    show();
    t.Run(LocalAdsSdk::kRewardSeconds + 0.2);
    EXPECT_EQ(success, 1);
    Close();
    // The close has already asked for the next advert, which needs 0.5 s to load. Waiting only 0.2
    // s keeps it unready for the following show, which must take the failure path.
    t.Run(0.2);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(fail, 1);
    // not loaded yet: the failure and its line
    show();
    EXPECT_EQ(fail, 2);
    EXPECT_TRUE(LogContains("Rewarded ad is not ready yet"));
    // a show that fails reports the failure once and loads the next
    t.Run(1);
    Sdk().SetFailShows(true);
    show();
    t.Run(1);
    EXPECT_EQ(fail, 3);
    EXPECT_EQ(success, 1);
}

TEST_F(Adverts, EveryEventWritesItsLine) {
    Start();
    Ready();
    Service().showBanner();
    Service().ShowInterstitial();
    t.Frames(2);
    Close();
    t.Frames(2);
    // Both callbacks are empty here, so the service has to cope with a caller that wants no
    // report.
    Service().ShowRewardedAd({}, {});
    t.Frames(2);
    Close();
    t.Frames(2);
    // These four handlers are called directly, as nothing the test does on the local SDK is relied
    // on to raise them.
    Service().HandleAdOpened();
    Service().HandleAdClosed();
    Service().HandleAdLeftApplication();
    Service().HandleInterstitialLeftApplication();
    Sdk().SetMode(LocalAdsMode::Fail);
    Service().loadBanner();
    t.Run(1);
    Sdk().SetFailShows(true);
    Sdk().SetMode(LocalAdsMode::Fill);
    // A rewarded advert must be ready before the show, or the service would stop at its own
    // not-ready check and the SDK would never report a failed show.
    t.Run(1);
    Service().ShowRewardedAd({}, {});
    t.Frames(2);
    for (const char* line : {"HandleAdLoaded event received", "HandleFailedToReceiveAd event received with message: Network error",
                             "HandleAdOpened event received", "HandleAdClosed event received", "HandleAdLeftApplication event received",
                             "HandleInterstitialLoaded event received", "HandleInterstitialOpened event received",
                             "HandleInterstitialClosed event received", "HandleInterstitialLeftApplication event received",
                             "RewardedAdLoaded event received", "RewardedAdOpening event received", "RewardedAdClosed event received",
                             "RewardedAdFailedToShow event received with message: "})
        EXPECT_GE(Lines(line), 1) << line;
}

TEST_F(Adverts, EventsNeverArriveInsideTheCallThatAsked) {
    Start();
    Ready();
    // The advert covers the screen within this call, but its opened event waits for the next
    // frame. Code that needs the event must let a frame run, and the same holds for closing.
    Service().ShowInterstitial();
    EXPECT_EQ(Lines("HandleInterstitialOpened event received"), 0);
    t.Frames(1);
    EXPECT_EQ(Lines("HandleInterstitialOpened event received"), 1);
    Close();
    EXPECT_EQ(Lines("HandleInterstitialClosed event received"), 0);
    t.Frames(1);
    EXPECT_EQ(Lines("HandleInterstitialClosed event received"), 1);
}

TEST_F(Adverts, AFullScreenAdvertTakesThePointerAndIsDrawnOverTheGame) {
    Start();
    Ready();
    Service().showBanner();
    EXPECT_TRUE(Sdk().bannerShown());
    EXPECT_FALSE(Sdk().Overlay().empty());
    Service().HideBanner();
    EXPECT_FALSE(Sdk().bannerShown());
    Service().ShowInterstitial();
    EXPECT_TRUE(Sdk().CoversScreen());
    // A press away from the close button is swallowed by the advert and leaves it open.
    Sdk().PressAt({0, 0}); // the card itself leads nowhere
    EXPECT_TRUE(Sdk().CoversScreen());
    Close();
    EXPECT_FALSE(Sdk().CoversScreen());
}

// The texts of what the SDK draws over the game now.
std::vector<std::string> OverlayTexts(const LocalAdsSdk& sdk) {
    std::vector<std::string> out;
    for (const AdOverlayItem& it : sdk.Overlay())
        if (it.kind == AdOverlayItem::Kind::Text) out.emplace_back(it.text);
    return out;
}
bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(Adverts, EveryAdvertIsMarkedAndAFullScreenOneClosesAtOnce) {
    Start();
    Ready();
    // the banner: the game's own words, handed over by the service, and the mark
    Service().showBanner();
    ASSERT_TRUE(Sdk().bannerShown());
    EXPECT_TRUE(Has(OverlayTexts(Sdk()), "Chilly Pops: cold, sweet, fun!"));
    EXPECT_TRUE(Has(OverlayTexts(Sdk()), "Ad"));
    // full-screen cards, each marked, each closed by its large button the moment it is up
    for (int i = 0; i < 2; ++i) {
        if (i == 0) Service().ShowInterstitial();
        else Service().ShowRewardedAd({}, {});
        ASSERT_TRUE(Sdk().CoversScreen()) << i;
        const auto texts = OverlayTexts(Sdk());
        EXPECT_TRUE(Has(texts, "Ad")) << i;
        EXPECT_FALSE(Has(texts, "Chilly Pops: cold, sweet, fun!")) << "no banner over the card";
        Vec2 close;
        ASSERT_TRUE(Sdk().CloseButton(close));
        EXPECT_GE(LocalAdsSdk::kCloseSize, 1.5f) << "a button for a small finger";
        Sdk().PressAt(close);
        EXPECT_FALSE(Sdk().CoversScreen()) << i;
        t.Run(1.2);
    }
    // an SDK the game has handed nothing to still marks its cards and draws a close button
    double now = 0;
    LocalAdsSdk bare([&] { return now; });
    bare.SetMode(LocalAdsMode::Fill);
    auto card = bare.CreateInterstitial("inter/bare");
    card->LoadAd({});
    now = 1;
    bare.DeliverEvents(now);
    card->Show();
    ASSERT_TRUE(bare.CoversScreen());
    EXPECT_TRUE(Has(OverlayTexts(bare), "Ad"));
    EXPECT_TRUE(Has(OverlayTexts(bare), "X"));
}

TEST_F(Adverts, NoAdvertComesOverABoxForGrownUps) {
    Start(LocalAdsMode::Fill, R"({ "objects": [
  { "name": "AdsService", "components": [ { "type": "MobAdsNetwork", "PackageName": "io.chillypops.game", "InterstitialIds": ["inter/0"] } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Box", "active": false, "components": [ { "type": "GrownUpsBox" } ] },
    { "name": "Box2", "active": false, "components": [ { "type": "GrownUpsBox" } ] } ] } ] })");
    SceneObject* box = t->FindAny("Box");
    SceneObject* box2 = t->FindAny("Box2");
    // a box up before the banner has loaded: it waits for the box to go
    box->SetActive(true);
    Ready();
    EXPECT_FALSE(Sdk().bannerShown());
    int fails = 0;
    Service().ShowInterstitial();
    Service().ShowRewardedAd({}, [&] { ++fails; });
    t.Frames(2);
    EXPECT_FALSE(Sdk().CoversScreen());
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(Lines("Interstitial not shown: a box for grown-ups is open"), 1);
    // two boxes: the banner comes back only when the last has gone
    box2->SetActive(true);
    box->SetActive(false);
    EXPECT_FALSE(Sdk().bannerShown());
    box2->Destroy();
    EXPECT_TRUE(Sdk().bannerShown());
    // shown, then a box: aside while it is up, back after
    box->SetActive(true);
    EXPECT_FALSE(Sdk().bannerShown());
    box->SetActive(false);
    EXPECT_TRUE(Sdk().bannerShown());
    // hidden by the game, it stays hidden after the box
    Service().HideBanner();
    box->SetActive(true);
    box->SetActive(false);
    EXPECT_FALSE(Sdk().bannerShown());
    // the interstitial kept loaded comes when asked for again with no box up
    Service().ShowInterstitial();
    EXPECT_TRUE(Sdk().interstitialOpen());
}

TEST_F(Adverts, WithModeNoneNothingEverAnswers) {
    Start(LocalAdsMode::None);
    Ready();
    t.Run(5);
    // Requests are made only after initialisation, so three loads show that it still completes in
    // this mode. Without answers there are no failures either, and so no retries.
    EXPECT_EQ(Sdk().loads().size(), 3u);
    EXPECT_EQ(Lines("event received"), 0);
}

} // namespace
