/*
 * Loads the banner, interstitial and rewarded adverts and shows them on request, through one
 * instance that is kept across scenes. InitializeAds has to complete first, as its completion
 * loads each kind that is switched on. Each load builds a new request from the consent recorded at
 * that moment. Events of the ad service come back through Bound: a failed full-screen load
 * schedules a retry, and a closed full-screen advert leads to the next load. While a GrownUpsBox
 * is open, full-screen adverts are refused and the banner is hidden.
 */
#include "game/ads/MobAdsNetwork.h"

#include <algorithm>
#include <cstdio>

#include "game/ads/GrownUpsBox.h"
#include "game/ads/HouseAds.h"
#include "game/ads/StoreNotice.h"
#include "game/flow/PersistentKeys.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"

namespace cp {

// The names given as strings here stand apart from the members, so renaming a member in C++ leaves
// its registered name as it was. RetryInterstitial and RetryRewarded are listed beside the
// buttons' methods because Invoke calls them after a delay.
const ClassInfo& MobAdsNetwork::Info() {
    static const ClassInfo info = ClassBuilder<MobAdsNetwork>("MobAdsNetwork")
                                      .field("PackageName", &MobAdsNetwork::PackageName)
                                      .field("BannerID", &MobAdsNetwork::BannerID)
                                      .field("RewardedVideoId", &MobAdsNetwork::RewardedVideoId)
                                      .field("InterstitialIds", &MobAdsNetwork::InterstitialIds)
                                      .field("bannerUsed", &MobAdsNetwork::bannerUsed)
                                      .field("intersitialUsed", &MobAdsNetwork::intersitialUsed)
                                      .field("rewardedAdUsed", &MobAdsNetwork::rewardedAdUsed)
                                      .method("InitializeAds", &MobAdsNetwork::InitializeAds)
                                      .method("showBanner", &MobAdsNetwork::showBanner)
                                      .method("HideBanner", &MobAdsNetwork::HideBanner)
                                      .method("ShowInterstitial", &MobAdsNetwork::ShowInterstitial)
                                      .method("RateUs", &MobAdsNetwork::RateUs)
                                      .method("RetryInterstitial", &MobAdsNetwork::RetryInterstitial)
                                      .method("RetryRewarded", &MobAdsNetwork::RetryRewarded)
                                      .build();
    return info;
}

// Returns null, after a warning that names the caller, when no service exists, so callers must
// test the result.
MobAdsNetwork* MobAdsNetwork::Reach(const std::string& caller) {
    if (!instance) {
        char line[256]; // written in play (the end scene asks at once): no string built
        // The text is cut to fit the 256 bytes, ending included. The caller's length is passed
        // along, so its name need not end in a null character.
        std::snprintf(line, sizeof line, "%.*s: there is no ad service in this run; no advert", static_cast<int>(caller.size()), caller.data());
        LogWarning(line);
    }
    return instance;
}

void MobAdsNetwork::Awake() {
    // The first service stays; a second one, such as a scene's own copy, removes itself and never
    // becomes the instance.
    if (instance && instance != this) {
        object().Destroy();
        return;
    }
    instance = this;
    object().DontDestroyOnLoad();
}

void MobAdsNetwork::OnDestroy() {
    // A duplicate removed in Awake also gets here, and must not clear the instance or the adverts
    // of the service that stays.
    if (instance != this) return;
    instance = nullptr;
    // The slots belong to the service and go with it (only at the end of a run).
    bannerView = nullptr;
    interstitial = nullptr;
    rewardedAd = nullptr;
}

void MobAdsNetwork::Start() {
    // Nothing to report when a service has already finished its initialisation.
    if (instance && instance->initialized) return;
    // PackageName is only tested for being empty; the name logged is the application's own
    // identifier.
    if (PackageName.empty()) LogError("Enter a valid package name in inspector view!");
    else Log("Package Name IS :" + object().runtime().app().Identifier());
}

void MobAdsNetwork::InitializeAds() {
    // Callers may ask at every start or answer; after the first completion further calls do
    // nothing.
    if (initialized) return;
    Runtime& rt = object().runtime();
    rt.settings().Refresh(); // an answer given in another copy of the game since counts here too
    const bool consent = rt.settings().HasKey(keys::ConsentSet) && rt.settings().GetInt(keys::ConsentSet) == 1;
    // Both a missing answer and a recorded 0 give false. Consent and house adverts are handed over
    // before Initialize, so they are in place when its completion starts the first loads.
    rt.ads().SetSecondNetworkConsent(consent);
    rt.ads().SetHouseAds(ChillyPopsHouseAds());
    // Each call asks for an initialisation of its own; `initialized` is set only on completion.
    ComponentRef<MobAdsNetwork> self(this);
    rt.ads().Initialize([self] {
        if (MobAdsNetwork* service = self.get()) service->OnInitialized();
    });
}

void MobAdsNetwork::OnInitialized() {
    // Set before the loads below, so InitializeAds returns early from here on.
    initialized = true;
    if (intersitialUsed) LoadInterstitial(0);
    if (bannerUsed) loadBanner();
    if (rewardedAdUsed) CreateAndLoadRewardedAd();
    // The load above took index 0, so the counter now names the id in use and the next rotation
    // goes on to index 1.
    interstitialCounter = 0;
    object().runtime().ads().SetiOSAppPauseOnBackground(true);
}

// ---- loading ----

AdRequest MobAdsNetwork::CreateAdRequest() {
    // Read for each request rather than kept in a member, so a changed answer needs no restart of
    // the service.
    Settings& settings = object().runtime().settings();
    settings.Refresh(); // a decline given in another copy of the game since counts from this request on
    const int consent = settings.GetInt(keys::ConsentSet); // 0 when absent
    AdRequestBuilder builder;
    builder.AddKeyword("game");
    if (consent != 1) builder.AddExtra("npa", "1"); // adverts that are not personalised
    // The player is a child, whatever the answer: adverts for children only, rated for everyone.
    builder.AddExtra("tag_for_child_directed_treatment", "1");
    builder.AddExtra("max_ad_content_rating", "G");
    return builder.Build();
}

// Wraps a method as an event handler. It captures a component reference instead of a bare pointer,
// so an event that arrives after the service has gone is dropped.
AdHandler MobAdsNetwork::Bound(void (MobAdsNetwork::*handler)()) {
    return [self = ComponentRef<MobAdsNetwork>(this), handler] {
        if (MobAdsNetwork* s = self.get()) (s->*handler)();
    };
}

// The same for events that carry a message, which is passed on to the method.
AdMessageHandler MobAdsNetwork::Bound(void (MobAdsNetwork::*handler)(const std::string&)) {
    return [self = ComponentRef<MobAdsNetwork>(this), handler](const std::string& message) {
        if (MobAdsNetwork* s = self.get()) (s->*handler)(message);
    };
}

void MobAdsNetwork::loadBanner() {
    // The old banner is destroyed before its slot is reused, so two banners are not left on
    // screen.
    if (bannerView) bannerView->Destroy();
    bannerView = object().runtime().ads().CreateBanner(BannerID, AdSize::SmartBanner, AdPosition::Top);
    BannerView& b = *bannerView.value();
    // The handlers are attached before LoadAd, so that an event of this load finds them in place.
    b.OnAdLoaded = Bound(&MobAdsNetwork::HandleAdLoaded);
    b.OnAdFailedToLoad = Bound(&MobAdsNetwork::HandleAdFailedToLoad);
    b.OnAdOpening = Bound(&MobAdsNetwork::HandleAdOpened);
    b.OnAdClosed = Bound(&MobAdsNetwork::HandleAdClosed);
    b.OnAdLeavingApplication = Bound(&MobAdsNetwork::HandleAdLeftApplication);
    b.LoadAd(CreateAdRequest());
    bannerWanted_ = true; // the SDK puts a loaded banner on screen until it is hidden
}

void MobAdsNetwork::LoadInterstitial(int id) {
    if (InterstitialIds.empty()) {
        // The rotation needs one id at least; without any there is no interstitial at all.
        if (!warnedNoInterstitialIds_) LogWarning("MobAdsNetwork: InterstitialIds is empty, so no interstitial is loaded");
        warnedNoInterstitialIds_ = true;
        return;
    }
    // An index outside the list falls back to the rotation. That cannot loop: the list is not
    // empty here, and the rotation always passes an index within it.
    if (id < 0 || id >= static_cast<int>(InterstitialIds.size())) {
        LoadInterstitial();
        return;
    }
    // Frees the advert of the previous load before the slot takes the new one.
    if (interstitial) interstitial->Destroy();
    interstitial = object().runtime().ads().CreateInterstitial(InterstitialIds[static_cast<std::size_t>(id)]);
    InterstitialAd& a = *interstitial.value();
    a.OnAdLoaded = Bound(&MobAdsNetwork::HandleInterstitialLoaded);
    a.OnAdFailedToLoad = Bound(&MobAdsNetwork::HandleInterstitialFailedToLoad);
    a.OnAdOpening = Bound(&MobAdsNetwork::HandleInterstitialOpened);
    a.OnAdClosed = Bound(&MobAdsNetwork::HandleInterstitialClosed);
    a.OnAdLeavingApplication = Bound(&MobAdsNetwork::HandleInterstitialLeftApplication);
    a.LoadAd(CreateAdRequest());
}

// Moves on to the next id and loads it: with three ids the indices run 1, 2, 0, 1 after the first
// load.
void MobAdsNetwork::LoadInterstitial() {
    if (InterstitialIds.empty()) {
        LoadInterstitial(0); // warns once
        return;
    }
    interstitialCounter = interstitialCounter + 1;
    // Wraps past the last id, and also puts a negative counter back to 0, so the index handed on
    // is valid.
    if (interstitialCounter >= static_cast<int>(InterstitialIds.size()) || interstitialCounter < 0) interstitialCounter = 0;
    LoadInterstitial(interstitialCounter);
}

// Creates a new rewarded advert for each load, after a failure, a failed show or a close, with all
// its handlers set before the load begins.
void MobAdsNetwork::CreateAndLoadRewardedAd() {
    rewardedAd = object().runtime().ads().CreateRewarded(RewardedVideoId);
    RewardedAd& r = *rewardedAd.value();
    r.OnAdLoaded = Bound(&MobAdsNetwork::HandleRewardedAdLoaded);
    r.OnAdFailedToLoad = Bound(&MobAdsNetwork::HandleRewardedAdFailedToLoad);
    r.OnAdOpening = Bound(&MobAdsNetwork::HandleRewardedAdOpening);
    r.OnAdFailedToShow = Bound(&MobAdsNetwork::HandleRewardedAdFailedToShow);
    r.OnUserEarnedReward = Bound(&MobAdsNetwork::OnSuccess);
    r.OnAdClosed = Bound(&MobAdsNetwork::HandleRewardedAdClosed);
    r.LoadAd(CreateAdRequest());
}

// Takes the handlers off the advert in the slot before it is replaced, so the old one reports
// nothing more to the service. Does nothing when the slot is empty.
void MobAdsNetwork::RemoveRewardedEvents() {
    if (!rewardedAd) return;
    RewardedAd& r = *rewardedAd.value();
    r.OnAdLoaded = nullptr;
    r.OnAdFailedToLoad = nullptr;
    r.OnAdOpening = nullptr;
    r.OnAdFailedToShow = nullptr;
    r.OnUserEarnedReward = nullptr;
    r.OnAdClosed = nullptr;
}

// The same for the interstitial; it is called when a load has failed and when the advert has
// closed.
void MobAdsNetwork::UnsubscribeInterstitial() {
    if (!interstitial) return;
    InterstitialAd& a = *interstitial.value();
    a.OnAdLoaded = nullptr;
    a.OnAdFailedToLoad = nullptr;
    a.OnAdOpening = nullptr;
    a.OnAdClosed = nullptr;
    a.OnAdLeavingApplication = nullptr;
}

// A failed load waits before the next try, twice as long each time up to a minute; a load
// that succeeds starts the pause at one second again.
void MobAdsNetwork::RetryInterstitial() { LoadInterstitial(); }
void MobAdsNetwork::RetryRewarded() { CreateAndLoadRewardedAd(); }

// ---- rewarded advert ----

void MobAdsNetwork::ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail) {
    // The slot is empty until the service is initialised with rewarded adverts switched on. The
    // caller is told of the failure at once, and the stored actions stay as they were.
    if (!rewardedAd) {
        if (Fail) Fail();
        return;
    }
    // Tested before the actions are stored, so a refused request does not replace those of an
    // earlier one.
    if (GrownUpsBox::AnyOpen()) {
        Log("Rewarded advert not shown: a box for grown-ups is open");
        if (Fail) Fail();
        return;
    }
    // Kept in members because the outcome arrives later, as an event: OnSuccess runs the first, a
    // failed show the second.
    successAction = std::move(Success);
    failAction = std::move(Fail);
    if (rewardedAd->IsLoaded()) {
        rewardedAd->Show();
    } else {
        // Not ready counts as a failure for the caller. No load is started here, as loading is
        // left to the initialisation and the event handlers.
        if (failAction) failAction();
        Log("Rewarded ad is not ready yet");
    }
}

// ---- events ----

void MobAdsNetwork::HandleAdLoaded() {
    Log("HandleAdLoaded event received");
    if (GrownUpsBox::AnyOpen()) PlaceBanner(); // a banner that loads under a box waits for it
}
void MobAdsNetwork::HandleAdFailedToLoad(const std::string& message) {
    Log("HandleFailedToReceiveAd event received with message: " + message);
}
void MobAdsNetwork::HandleAdOpened() { Log("HandleAdOpened event received"); }
void MobAdsNetwork::HandleAdClosed() { Log("HandleAdClosed event received"); }
void MobAdsNetwork::HandleAdLeftApplication() { Log("HandleAdLeftApplication event received"); }

void MobAdsNetwork::HandleInterstitialLoaded() {
    // A load that succeeds ends the row of failures, so the next failure waits the short time
    // again.
    interstitialRetry_ = kFirstRetry;
    Log("HandleInterstitialLoaded event received");
}
void MobAdsNetwork::HandleInterstitialFailedToLoad(const std::string& message) {
    Log("HandleInterstitialFailedToLoad event received with message: " + message);
    UnsubscribeInterstitial();
    // The current pause is used first and doubled afterwards: failures in a row wait 1, 2, 4, 8,
    // 16, 32 and then 60 seconds, since 64 is cut to the longest pause.
    Invoke(&MobAdsNetwork::RetryInterstitial, interstitialRetry_);
    interstitialRetry_ = std::min(interstitialRetry_ * 2, kLongestRetry);
}
void MobAdsNetwork::HandleInterstitialOpened() { Log("HandleInterstitialOpened event received"); }
void MobAdsNetwork::HandleInterstitialClosed() {
    Log("HandleInterstitialClosed event received");
    UnsubscribeInterstitial();
    // The next interstitial is loaded as soon as this one closes, with the next id of the rotation
    // and without the pause that follows a failure.
    LoadInterstitial();
}
void MobAdsNetwork::HandleInterstitialLeftApplication() { Log("HandleInterstitialLeftApplication event received"); }

void MobAdsNetwork::HandleRewardedAdLoaded() {
    rewardedRetry_ = kFirstRetry;
    Log("RewardedAdLoaded event received");
}
void MobAdsNetwork::HandleRewardedAdFailedToLoad(const std::string& message) {
    RemoveRewardedEvents();
    // Works as for the interstitial but with a pause of its own, so failures of one kind do not
    // slow the other. The retry uses the same RewardedVideoId, as there is no rotation here.
    Invoke(&MobAdsNetwork::RetryRewarded, rewardedRetry_);
    rewardedRetry_ = std::min(rewardedRetry_ * 2, kLongestRetry);
    Log("RewardedAdFailedToLoad event received with message: " + message);
}
void MobAdsNetwork::HandleRewardedAdOpening() { Log("RewardedAdOpening event received"); }
void MobAdsNetwork::HandleRewardedAdFailedToShow(const std::string& message) {
    RemoveRewardedEvents();
    // The caller's failure action runs before the new advert is created, so it runs while the
    // failed one is still in the slot.
    if (failAction) failAction();
    CreateAndLoadRewardedAd();
    Log("RewardedAdFailedToShow event received with message: " + message);
}
void MobAdsNetwork::HandleRewardedAdClosed() {
    RemoveRewardedEvents();
    // The closed advert is replaced at once, so that another can be ready for the next request.
    CreateAndLoadRewardedAd();
    Log("RewardedAdClosed event received");
}
void MobAdsNetwork::OnSuccess() {
    // The reward event leads here; the action is the one stored by the last ShowRewardedAd that
    // reached the loading test.
    if (successAction) successAction();
}

void MobAdsNetwork::showBanner() {
    // Without a banner the request is not remembered; loadBanner sets the wish itself when one is
    // created.
    if (!bannerView) return;
    bannerWanted_ = true;
    PlaceBanner();
}

void MobAdsNetwork::HideBanner() {
    if (!bannerView) return;
    // Recorded even while a box for grown-ups hides the banner, so it stays hidden after the last
    // box has gone.
    bannerWanted_ = false;
    PlaceBanner();
}

// Called by GrownUpsBox after each change of its count; the wish itself is left untouched, which
// is how the banner can come back.
void MobAdsNetwork::GrownUpsBoxesChanged() { PlaceBanner(); }

// The one place that shows or hides the banner, from two facts: it is wanted, and no box is open.
// A wanted banner with one box open is hidden, and shown again when the count returns to 0.
void MobAdsNetwork::PlaceBanner() {
    if (!bannerView) return;
    if (bannerWanted_ && !GrownUpsBox::AnyOpen()) bannerView->Show();
    else bannerView->Hide();
}

void MobAdsNetwork::ShowInterstitial() {
    // Without a loaded advert the request passes silently, and the caller gets no sign of it.
    if (!interstitial || !interstitial->IsLoaded()) return;
    if (GrownUpsBox::AnyOpen()) {
        // Not over a box for grown-ups; it stays loaded for the next time it is asked for.
        Log("Interstitial not shown: a box for grown-ups is open");
        return;
    }
    // The slot is refilled when the close event arrives, not here.
    interstitial->Show();
}

// Tries three ways in order and stops at the first that OpenURL reports as opened: the store
// application, its web page, then a notice within the game.
void MobAdsNetwork::RateUs() {
    auto& app = object().runtime().app();
    // The identifier of the running application is used for the link, not the PackageName field.
    if (app.OpenURL("market://details?id=" + app.Identifier())) return;
    // Nothing here takes the store's own link (a desktop, a browser): its web page instead, and
    // when that does not open either, the grown-up is told so.
    if (app.OpenURL("https://play.google.com/store/apps/details?id=" + app.Identifier())) return;
    StoreNotice::Show();
}

} // namespace cp
