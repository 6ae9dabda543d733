#pragma once
// The mobile ads SDK behind one interface, and our local implementation of it.
//
// Events of the SDK (initialisation complete, advert loaded, failed, opened, closed, reward
// earned) are never delivered inside the call that caused them: they are queued with a due time
// in game seconds and delivered between frames, when Runtime::Frame calls DeliverEvents right
// after the sequences and delayed calls. The local SDK never touches the network: its adverts
// are the app's own house adverts, which the app hands over (SetHouseAds), drawn over the scene
// with an advert's mark, and never link out of the app.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Math.h"

namespace cp {

// What a load asks the ad network for: keywords and key/value extras ("npa" = "1" asks for
// adverts that are not personalised).
struct AdRequest {
    std::vector<std::string> keywords;
    std::vector<std::pair<std::string, std::string>> extras;
    // The extra's value, or nullptr when the request has none of that key.
    const std::string* Extra(const std::string& key) const;
    bool HasKeyword(const std::string& word) const;
    // "keywords [game] extras {npa=1}": what a log line shows of the request.
    std::string Describe() const;
};

class AdRequestBuilder {
public:
    AdRequestBuilder& AddKeyword(std::string word);
    AdRequestBuilder& AddExtra(std::string key, std::string value);
    AdRequest Build() const { return request_; }

private:
    AdRequest request_;
};

enum class AdSize { SmartBanner };
enum class AdPosition { Top, Bottom };
enum class AdKind { Banner, Interstitial, Rewarded };
const char* AdKindName(AdKind kind);

// An advert's events. Subscribing sets a handler, unsubscribing clears it; an event without a
// handler is dropped.
using AdHandler = std::function<void()>;
using AdMessageHandler = std::function<void(const std::string&)>;

class BannerView {
public:
    virtual ~BannerView() = default;
    AdHandler OnAdLoaded, OnAdOpening, OnAdClosed, OnAdLeavingApplication;
    AdMessageHandler OnAdFailedToLoad;
    virtual void LoadAd(const AdRequest& /*request*/) {}
    virtual void Show() {}
    virtual void Hide() {}
    virtual void Destroy() {}
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    AdHandler OnAdLoaded, OnAdOpening, OnAdClosed, OnAdLeavingApplication;
    AdMessageHandler OnAdFailedToLoad;
    virtual void LoadAd(const AdRequest& /*request*/) {}
    virtual bool IsLoaded() const { return false; }
    virtual void Show() {}
    virtual void Destroy() {}
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    AdHandler OnAdLoaded, OnAdOpening, OnUserEarnedReward, OnAdClosed;
    AdMessageHandler OnAdFailedToLoad, OnAdFailedToShow;
    virtual void LoadAd(const AdRequest& /*request*/) {}
    virtual bool IsLoaded() const { return false; }
    virtual void Show() {}
};

// What the SDK puts over the game this frame, in canvas units (the centre of the view is 0, 0;
// 10 units from bottom to top), for the draw list: plain rectangles, sprites and labels.
struct AdOverlayItem {
    enum class Kind { Rect, Sprite, Text } kind = Kind::Rect;
    Vec2 center, size;
    Color color{1, 1, 1, 1};
    // Views of strings that live as long as the SDK, until its next AppendOverlay.
    std::string_view sprite;
    std::string_view text;
    float fontSize = 0.5f;
};

// The app's own adverts, for an SDK that shows them when no paid advert fills (our local SDK
// shows nothing else). Texts and sprite paths only; the SDK knows nothing of the app.
struct HouseAdCard {
    std::string sprite;
    std::string line;
    Color background{1, 1, 1, 1};
    Vec2 size{4, 4}; // of the picture, in its own proportions
};
struct HouseAds {
    std::string mark = "Ad";  // the label every advert carries, in the player's language
    std::string bannerSprite; // the banner's picture, at its left end
    std::string bannerLine;
    std::vector<HouseAdCard> cards; // full-screen adverts, shown in turn
    std::string closeSprite;        // the full-screen advert's close button (a plain button when empty)
    std::string rewardDoneSprite;   // in the countdown's place once the reward is earned
};

class AdsSdk {
public:
    virtual ~AdsSdk() = default;
    // Starts the SDK; `onComplete` runs between frames once it is ready. Every call starts an
    // initialisation of its own and gets its own completion.
    virtual void Initialize(std::function<void()> onComplete) = 0;
    // The consent flag of the second ad network that the SDK mediates.
    virtual void SetSecondNetworkConsent(bool consent) = 0;
    virtual bool secondNetworkConsent() const = 0;
    // The iOS option that pauses the app while a full-screen advert is open.
    virtual void SetiOSAppPauseOnBackground(bool pause) = 0;
    // The app's house adverts (an SDK without house adverts ignores them).
    virtual void SetHouseAds(HouseAds /*ads*/) {}
    virtual std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size, AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewarded(const std::string& unitId) = 0;
    // Runs the events that are due at game time `now`.
    virtual void DeliverEvents(double now) = 0;

    // A full-screen advert is open: the pointer is the advert's, not the scene's.
    virtual bool CoversScreen() const { return false; }
    // A press at a canvas point while a full-screen advert is open.
    virtual void PressAt(Vec2 /*canvas*/) {}
    // The back key: closes the open full-screen advert, as its close button does; false when none is open.
    virtual bool CloseOnBack() { return false; }
    // Where the close button of the open full-screen advert is (canvas units); false when none is open.
    virtual bool CloseButton(Vec2& /*canvas*/) const { return false; }
    // What is drawn over the game now (the banner at the top, a full-screen advert).
    virtual void AppendOverlay(std::vector<AdOverlayItem>& out) const {}
    std::vector<AdOverlayItem> Overlay() const {
        std::vector<AdOverlayItem> out;
        AppendOverlay(out);
        return out;
    }
};

// How our own SDK answers loads: Fill fills every advert, Fail fails every load with a network
// error, None answers no load at all (as an SDK still waiting for a network that never comes).
enum class LocalAdsMode { Fill, Fail, None };
// The width of the banner's line beside the mark `mark` in the player's language (narrower
// beside a longer mark).
float BannerLineWidth(std::string_view mark);
bool ParseLocalAdsMode(const std::string& text, LocalAdsMode& out);

class LocalAdsSdk : public AdsSdk {
public:
    static constexpr double kDefaultInitDelay = 0.5;
    static constexpr double kLoadDelay = 0.5;      // a load is answered this long after it was asked
    static constexpr double kRewardSeconds = 5.0;  // the rewarded card's countdown
    // Where the close button of a full-screen advert lies (canvas units) and how large it is.
    static constexpr Vec2 kCloseCenter{7.2f, 3.7f};
    static constexpr float kCloseSize = 1.8f;
    // The banner's strip along the top of the view (canvas units: 10 high, from the view's centre).
    static constexpr Vec2 kBannerCenter{0, 4.55f};
    static constexpr Vec2 kBannerSize{10.0f * 85.0f / 48.0f * 0.6f, 0.9f}; // three fifths of the view wide

    // `clock` gives the game time of the runtime that delivers the events.
    explicit LocalAdsSdk(std::function<double()> clock, double initDelay = kDefaultInitDelay);

    void Initialize(std::function<void()> onComplete) override;
    void SetSecondNetworkConsent(bool consent) override { secondConsent_ = consent; }
    bool secondNetworkConsent() const override { return secondConsent_; }
    void SetiOSAppPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
    bool iOSAppPauseOnBackground() const { return pauseOnBackground_; }
    void SetHouseAds(HouseAds ads) override { house_ = std::move(ads); }
    const HouseAds& houseAds() const { return house_; }
    std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size, AdPosition position) override;
    std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId) override;
    std::shared_ptr<RewardedAd> CreateRewarded(const std::string& unitId) override;
    void DeliverEvents(double now) override;
    bool CoversScreen() const override;
    void PressAt(Vec2 canvas) override;
    bool CloseOnBack() override;
    bool CloseButton(Vec2& canvas) const override {
        if (!CoversScreen()) return false;
        canvas = kCloseCenter;
        return true;
    }
    void AppendOverlay(std::vector<AdOverlayItem>& out) const override;

    void SetMode(LocalAdsMode mode) { mode_ = mode; }
    LocalAdsMode mode() const { return mode_; }
    // Every show of a full-screen advert fails (tests of the failed-to-show path).
    void SetFailShows(bool fail) { failShows_ = fail; }

    bool initialized() const { return initialized_; }
    std::size_t pendingEvents() const { return pending_.size(); }

    // Every load asked for, in order: what would have been sent.
    struct LoadRecord {
        AdKind kind;
        std::string unitId;
        AdRequest request;
        double at;
    };
    const std::vector<LoadRecord>& loads() const { return loads_; }
    // Whether the banner is on screen and which full-screen advert is open.
    bool bannerShown() const;
    bool interstitialOpen() const { return open_.kind == AdKind::Interstitial && open_.live(); }
    bool rewardedOpen() const { return open_.kind == AdKind::Rewarded && open_.live(); }
    // Seconds left of the rewarded card's countdown (0 once the reward is earned).
    double rewardSecondsLeft() const;

    // Used by the local adverts (Ads.cpp).
    void Queue(std::function<void()> run, double delay = 0);
    void RecordLoad(AdKind kind, const std::string& unitId, const AdRequest& request);
    void SetBanner(std::weak_ptr<BannerView> banner) { banner_ = std::move(banner); }
    void OpenInterstitial(std::shared_ptr<InterstitialAd> ad);
    void OpenRewarded(std::shared_ptr<RewardedAd> ad);
    bool failShows() const { return failShows_; }
    double now() const { return clock_(); }

private:
    struct Event {
        double due;
        std::function<void()> run;
    };
    struct OpenAd {
        AdKind kind = AdKind::Banner; // Banner: none open
        std::weak_ptr<InterstitialAd> interstitial;
        std::weak_ptr<RewardedAd> rewarded;
        double openedAt = 0;
        int card = 0;
        bool rewardEarned = false;
        bool live() const { return !interstitial.expired() || !rewarded.expired(); }
    };
    void CloseOpen();
    int NextCard();
    mutable std::string countdown_; // the rewarded card's seconds, as drawn
    HouseAds house_;
    std::function<double()> clock_;
    double initDelay_;
    LocalAdsMode mode_ = LocalAdsMode::None;
    bool secondConsent_ = false;
    bool pauseOnBackground_ = false;
    bool failShows_ = false;
    bool initialized_ = false;
    std::vector<Event> pending_;
    std::vector<LoadRecord> loads_;
    std::weak_ptr<BannerView> banner_;
    OpenAd open_;
    int nextCard_ = 0;
};

} // namespace cp
