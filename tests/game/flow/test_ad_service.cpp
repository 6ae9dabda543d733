// The single ad service: one instance across scenes, the second network's consent taken from
// "ConsentSet", and initialisation completed by the SDK between frames, once.
#include <gtest/gtest.h>

#include "game/ads/MobAdsNetwork.h"
#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// Runs the ad service in a one-object scene on the local SDK and checks what its calls leave
// behind: the consent flag, the SDK's queued events, opened links and log lines. InitializeAds
// only queues the completion, and the service counts as initialised once running frames have
// delivered it, so how long a test runs decides how far the service gets. Callers reach the
// service through one static pointer, which survives scene changes and becomes null when its
// object is destroyed.
constexpr const char* kWithService = R"({ "objects": [
  { "name": "AdsService", "components": [ { "type": "MobAdsNetwork", "PackageName": "io.chillypops.game" } ] } ] })";

struct AdServiceTest : ::testing::Test {
    // At 64 frames a second, time can be counted in frames: 32 of them are half a second.
    test::TestRuntime t{test::FixtureContent(), 64};
    void SetUp() override {
        t.Scene(kWithService, 0);
        t.Frames(1);
    }
    MobAdsNetwork& Service() { return *MobAdsNetwork::instance; }
    LocalAdsSdk& Sdk() { return static_cast<LocalAdsSdk&>(t->ads()); }
    int Lines(const std::string& text) {
        int n = 0;
        for (auto& l : LogLines()) n += l.text.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(AdServiceTest, SecondNetworkConsentFollowsConsentSet) {
    struct Case { bool present; int value; bool consent; };
    for (Case c : {Case{false, 0, false}, Case{true, 0, false}, Case{true, 1, true}, Case{true, 2, false}}) {
        if (c.present) t->settings().SetInt("ConsentSet", c.value);
        else t->settings().DeleteKey("ConsentSet");
        // Starting from the opposite flag, a case passes only if InitializeAds itself writes the
        // right one.
        Sdk().SetSecondNetworkConsent(!c.consent);
        Service().initialized = false;
        Service().InitializeAds();
        EXPECT_EQ(Sdk().secondNetworkConsent(), c.consent) << "present " << c.present << " value " << c.value;
    }
}

TEST_F(AdServiceTest, InitialisationCompletesBetweenFramesAfterTheSdkDelay) {
    Service().InitializeAds();
    EXPECT_FALSE(Service().initialized);
    // 31 frames are 31/64 = 0.484 s, just short of the delay.
    t.Frames(31);
    EXPECT_FALSE(Service().initialized);
    t.Frames(1); // half a second
    EXPECT_TRUE(Service().initialized);
    EXPECT_EQ(Lines("Ads SDK: initialised"), 1);
}

TEST_F(AdServiceTest, ASecondCallAfterCompletionDoesNothingButOneBeforeItStartsAnother) {
    Service().InitializeAds();
    Service().InitializeAds(); // not ready yet: a second initialisation
    // Each early call queues its own completion, and nothing merges them.
    EXPECT_EQ(Sdk().pendingEvents(), 2u);
    t.Run(1);
    EXPECT_EQ(Lines("Ads SDK: initialised"), 2);
    Service().InitializeAds();
    EXPECT_EQ(Sdk().pendingEvents(), 0u);
    EXPECT_EQ(Lines("Ads SDK: initialising"), 2);
}

TEST_F(AdServiceTest, ACopyInALaterSceneRemovesItselfAndTheFirstStays) {
    MobAdsNetwork* first = MobAdsNetwork::instance;
    t.Scene(R"({ "objects": [ { "name": "Truck" } ] })", 8);
    t.Frames(1);
    // Loading the first scene again builds a second service object while the first is still alive,
    // which is the clash under test.
    t.Scene(kWithService, 0);
    t.Frames(1);
    EXPECT_EQ(MobAdsNetwork::instance, first);
    int services = 0;
    t->ForEachObject([&](SceneObject& o) { services += o.GetComponent<MobAdsNetwork>() != nullptr; }, false);
    EXPECT_EQ(services, 1);
    EXPECT_EQ(Lines("Package Name IS :io.chillypops.game"), 1); // the copy never started
}

TEST_F(AdServiceTest, CallsWithoutAdvertsDoNothingAndTheStoreLinkNamesTheApp) {
    Service().showBanner();
    Service().HideBanner();
    Service().ShowInterstitial();
    // The service opens the link at once; asking a grown-up first is left to its callers.
    Service().RateUs();
    ASSERT_EQ(t->app().openedLinks().size(), 1u);
    EXPECT_EQ(t->app().openedLinks()[0], "market://details?id=io.chillypops.game");
}

TEST_F(AdServiceTest, ServiceGoneBeforeTheSdkAnswersIsNoFault) {
    Service().InitializeAds();
    MobAdsNetwork::instance->object().Destroy();
    // One frame carries out the removal and is far shorter than the SDK's half second, so the
    // completion is still pending when the service goes.
    t.Frames(1);
    EXPECT_EQ(MobAdsNetwork::instance, nullptr);
    t.Run(1); // the completion arrives for a service that is no more
    EXPECT_EQ(Lines("Ads SDK: initialised"), 1);
}

TEST(AdServiceStart, AnEmptyPackageNameIsReported) {
    test::TestRuntime t;
    t.Scene(R"({ "objects": [ { "name": "AdsService", "components": [ { "type": "MobAdsNetwork" } ] } ] })");
    t.Frames(1);
    EXPECT_TRUE(LogContains("Enter a valid package name in inspector view!"));
}

} // namespace
