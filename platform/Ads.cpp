#include "platform/Ads.h"

#include <algorithm>
#include <cmath>

#include "platform/Language.h"
#include "platform/Log.h"
#include "platform/Rendering.h"

namespace cp {
namespace {
// Game time is a sum of frame times; a due event is run with this much slack (as waits are).
constexpr double kTimeSlack = 1e-6;
constexpr const char* kNetworkError = "Network error: the local ads SDK was told to fail loads";
constexpr const char* kShowError = "The local ads SDK was told to fail shows";

constexpr Color kInk{0.29f, 0.21f, 0.32f, 1};
constexpr Color kMarkColor{1.0f, 0.84f, 0.25f, 1};
constexpr Color kPlainCard{0.93f, 0.93f, 0.93f, 1};

void Add(std::vector<AdOverlayItem>& out, AdOverlayItem::Kind kind, Vec2 c, Vec2 size, Color color,
         std::string_view sprite = {}, std::string_view text = {}, float fontSize = 0.5f) {
    AdOverlayItem it;
    it.kind = kind;
    it.center = c;
    it.size = size;
    it.color = color;
    it.sprite = sprite;
    it.text = text;
    it.fontSize = fontSize;
    out.push_back(it);
}

// Letters of `text` as wide as half its height each (a CJK sign counts twice).
float HalfWidths(std::string_view text) {
    float n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;
        n += c >= 0xE2 && c < 0xF0 ? 2.0f : 1.0f; // U+2000 to U+FFFF: CJK signs and their punctuation
    }
    return n;
}

// The advert's mark: `text` in dark ink on a bright badge with a dark edge, `height` tall, as
// wide as the mark is in the player's language. With `keepRight`, a wider mark grows to the left
// from where the shortest mark centred on `c` ends (it stays inside the banner).
float MarkWidth(float height, std::string_view text) {
    return std::max(height * 1.7f, height * 0.5f * HalfWidths(lang::Tr(text)) + height * 0.6f);
}
constexpr float kBannerMarkHeight = 0.58f;

void AddMark(std::vector<AdOverlayItem>& out, Vec2 c, float height, std::string_view text, bool keepRight = false) {
    using K = AdOverlayItem::Kind;
    const float shortest = height * 1.7f;
    const float width = MarkWidth(height, text);
    if (keepRight) c.x -= (width - shortest) / 2;
    const float edge = height * 0.1f;
    Add(out, K::Rect, c, {width + 2 * edge, height + 2 * edge}, kInk);
    Add(out, K::Rect, c, {width, height}, kMarkColor);
    Add(out, K::Text, c, {width, height}, kInk, {}, text, height * 0.72f);
}
} // namespace

float BannerLineWidth(std::string_view mark) {
    return kViewHeight * kDefaultAspect * 0.5f - (MarkWidth(kBannerMarkHeight, mark) - kBannerMarkHeight * 1.7f);
}

// ---------------- requests ----------------

const std::string* AdRequest::Extra(const std::string& key) const {
    // The first match wins. AddExtra appends without looking for the key, so with a key added
    // twice this finds the earlier value while Describe prints both. The pointer leads into the
    // request's own list and is good only while that list is unchanged.
    for (auto& [k, v] : extras)
        if (k == key) return &v;
    return nullptr;
}

bool AdRequest::HasKeyword(const std::string& word) const {
    return std::find(keywords.begin(), keywords.end(), word) != keywords.end();
}

// Keywords a and b with the extra k=v give "keywords [a b] extras {k=v}"; the separator is skipped
// before the first entry of each list.
std::string AdRequest::Describe() const {
    std::string s = "keywords [";
    for (std::size_t i = 0; i < keywords.size(); ++i) s += (i ? " " : "") + keywords[i];
    s += "] extras {";
    for (std::size_t i = 0; i < extras.size(); ++i) s += (i ? " " : "") + extras[i].first + "=" + extras[i].second;
    return s + "}";
}

AdRequestBuilder& AdRequestBuilder::AddKeyword(std::string word) {
    request_.keywords.push_back(std::move(word));
    return *this;
}

AdRequestBuilder& AdRequestBuilder::AddExtra(std::string key, std::string value) {
    request_.extras.emplace_back(std::move(key), std::move(value));
    return *this;
}

const char* AdKindName(AdKind kind) {
    switch (kind) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
    }
    return "?";
}

// The match is exact, including case. On an unknown word the result is false and out keeps its
// former value, so a caller can set a default first.
bool ParseLocalAdsMode(const std::string& text, LocalAdsMode& out) {
    if (text == "fill") out = LocalAdsMode::Fill;
    else if (text == "fail") out = LocalAdsMode::Fail;
    else if (text == "none") out = LocalAdsMode::None;
    else return false;
    return true;
}

// ---------------- the local adverts ----------------

namespace {

// Calls a handler of the advert, if it is still there and still has one, between frames.
template <class Ad, class F> void Later(LocalAdsSdk& sdk, const std::shared_ptr<Ad>& ad, F pick, double delay = 0) {
    // The queued event holds only a weak reference, so it does not keep an advert alive: once the
    // game drops its last pointer, the event does nothing. The handler is looked up at delivery,
    // so one assigned after LoadAd or Show is still called.
    std::weak_ptr<Ad> weak = ad;
    sdk.Queue([weak, pick] {
        if (auto a = weak.lock()) pick(*a);
    }, delay);
}

// Answers a load as the SDK's mode says; `done(ok)` runs on the advert when the answer arrives.
template <class Ad> void AnswerLoad(LocalAdsSdk& sdk, const std::shared_ptr<Ad>& ad, AdKind kind, const std::string& unitId,
                                    const AdRequest& request) {
    // Recorded before the mode is checked, so a load in mode None still appears in the log and the
    // list. It then gets no answer at all, and the advert's loading flag stays true.
    sdk.RecordLoad(kind, unitId, request);
    if (sdk.mode() == LocalAdsMode::None) return;
    // The outcome is fixed when the load is asked for; a change of mode before the answer arrives
    // does not affect it.
    const bool fill = sdk.mode() == LocalAdsMode::Fill;
    Later(sdk, ad, [fill](Ad& a) {
        // An advert destroyed while it waited gets neither a state change nor a handler call.
        if (a.destroyed) return;
        // The flags are set before the handler runs, so OnAdLoaded can call Show at once and find
        // the advert loaded.
        a.loading = false;
        a.loaded = fill;
        if (fill) {
            if (a.OnAdLoaded) a.OnAdLoaded();
        } else if (a.OnAdFailedToLoad) {
            a.OnAdFailedToLoad(kNetworkError);
        }
    }, LocalAdsSdk::kLoadDelay);
}

// LoadAd uses shared_from_this, so a banner must be owned by a shared_ptr, as CreateBanner
// arranges. It keeps a plain reference to the SDK, which therefore has to outlive it; the same
// holds for the two full-screen adverts.
class LocalBanner : public BannerView, public std::enable_shared_from_this<LocalBanner> {
public:
    LocalBanner(LocalAdsSdk& sdk, std::string unitId) : sdk_(sdk), unitId_(std::move(unitId)) {}
    void LoadAd(const AdRequest& request) override {
        if (destroyed) return;
        loading = true;
        AnswerLoad(sdk_, shared_from_this(), AdKind::Banner, unitId_, request);
    }
    // Like the real SDK's banner, a loaded banner is on screen until hidden.
    void Show() override {
        if (hidden && !destroyed) Log("Ads SDK: banner shown");
        hidden = false;
    }
    // Hiding also counts before the load is answered: the flag survives the answer, so the banner
    // stays off screen until Show is called.
    void Hide() override {
        if (!hidden && !destroyed) Log("Ads SDK: banner hidden");
        hidden = true;
    }
    void Destroy() override { destroyed = true; }
    bool onScreen() const { return loaded && !hidden && !destroyed; }

    bool loaded = false, loading = false, destroyed = false, hidden = false;

private:
    LocalAdsSdk& sdk_;
    std::string unitId_;
};

class LocalInterstitial : public InterstitialAd, public std::enable_shared_from_this<LocalInterstitial> {
public:
    LocalInterstitial(LocalAdsSdk& sdk, std::string unitId) : sdk_(sdk), unitId_(std::move(unitId)) {}
    void LoadAd(const AdRequest& request) override {
        if (destroyed) return;
        loading = true;
        AnswerLoad(sdk_, shared_from_this(), AdKind::Interstitial, unitId_, request);
    }
    // An instance can be shown once. Nothing clears used, not even another load, so each further
    // show needs a new advert from CreateInterstitial.
    bool IsLoaded() const override { return loaded && !destroyed && !used; }
    void Show() override {
        // Only one full-screen card can be open. A show that comes too early or while another card
        // is up is dropped without a handler call, and used stays false, so the advert can still
        // be shown later.
        if (!IsLoaded() || sdk_.interstitialOpen() || sdk_.rewardedOpen()) return;
        used = true;
        sdk_.OpenInterstitial(shared_from_this());
        Later(sdk_, shared_from_this(), [](LocalInterstitial& a) {
            if (a.OnAdOpening) a.OnAdOpening();
        });
    }
    void Destroy() override { destroyed = true; }

    bool loaded = false, loading = false, destroyed = false, used = false;

private:
    LocalAdsSdk& sdk_;
    std::string unitId_;
};

class LocalRewarded : public RewardedAd, public std::enable_shared_from_this<LocalRewarded> {
public:
    LocalRewarded(LocalAdsSdk& sdk, std::string unitId) : sdk_(sdk), unitId_(std::move(unitId)) {}
    void LoadAd(const AdRequest& request) override {
        loading = true;
        AnswerLoad(sdk_, shared_from_this(), AdKind::Rewarded, unitId_, request);
    }
    bool IsLoaded() const override { return loaded && !used; }
    void Show() override {
        if (!IsLoaded() || sdk_.interstitialOpen() || sdk_.rewardedOpen()) return;
        used = true;
        // A refused show still uses up the advert, since used is already set. No card opens, and
        // OnAdFailedToShow arrives with a later delivery.
        if (sdk_.failShows()) {
            Later(sdk_, shared_from_this(), [](LocalRewarded& a) {
                if (a.OnAdFailedToShow) a.OnAdFailedToShow(kShowError);
            });
            return;
        }
        sdk_.OpenRewarded(shared_from_this());
        Later(sdk_, shared_from_this(), [](LocalRewarded& a) {
            if (a.OnAdOpening) a.OnAdOpening();
        });
    }

    bool loaded = false, loading = false, used = false;
    // Rewarded adverts have no Destroy; this constant lets them share AnswerLoad, which reads a
    // destroyed flag on every kind.
    static constexpr bool destroyed = false;

private:
    LocalAdsSdk& sdk_;
    std::string unitId_;
};

} // namespace

// ---------------- the SDK ----------------

LocalAdsSdk::LocalAdsSdk(std::function<double()> clock, double initDelay)
    : clock_(std::move(clock)), initDelay_(initDelay) {}

void LocalAdsSdk::Initialize(std::function<void()> onComplete) {
    Log(std::string("Ads SDK: initialising, second network consent ") + (secondConsent_ ? "true" : "false"));
    pending_.push_back({clock_() + initDelay_, [this, done = std::move(onComplete)] {
                            // Set before the callback, so code that runs in it already sees the
                            // SDK as initialised.
                            initialized_ = true;
                            Log("Ads SDK: initialised");
                            if (done) done();
                        }});
}

std::shared_ptr<BannerView> LocalAdsSdk::CreateBanner(const std::string& unitId, AdSize, AdPosition) {
    auto banner = std::make_shared<LocalBanner>(*this, unitId);
    // Only the newest banner is remembered, and weakly. Creating a second one takes the first off
    // the overlay, though the first still gets its load answers; dropping the last pointer to a
    // banner also removes it from the screen.
    banner_ = banner;
    return banner;
}

std::shared_ptr<InterstitialAd> LocalAdsSdk::CreateInterstitial(const std::string& unitId) {
    return std::make_shared<LocalInterstitial>(*this, unitId);
}

std::shared_ptr<RewardedAd> LocalAdsSdk::CreateRewarded(const std::string& unitId) {
    return std::make_shared<LocalRewarded>(*this, unitId);
}

void LocalAdsSdk::Queue(std::function<void()> run, double delay) {
    // Never inside the call that asked: at the earliest at the next delivery, a frame later.
    pending_.push_back({clock_() + delay, std::move(run)});
}

void LocalAdsSdk::RecordLoad(AdKind kind, const std::string& unitId, const AdRequest& request) {
    loads_.push_back({kind, unitId, request, clock_()});
    Log(std::string("Ads SDK: load ") + AdKindName(kind) + " " + unitId + " " + request.Describe());
}

void LocalAdsSdk::DeliverEvents(double now) {
    // The rewarded card's countdown runs out: the reward is earned, the card stays until closed.
    if (rewardedOpen() && !open_.rewardEarned && now + kTimeSlack >= open_.openedAt + kRewardSeconds) {
        // Marked first, so the reward is queued once per card. It is queued before the due events
        // are collected below, so when now matches the clock it goes out in this same delivery. If
        // the game no longer holds the advert, nobody is told.
        open_.rewardEarned = true;
        if (auto ad = open_.rewarded.lock()) Later(*this, ad, [](RewardedAd& a) {
            if (a.OnUserEarnedReward) a.OnUserEarnedReward();
        });
    }
    // Take the due events out first: a handler may queue new ones. An event queued during a
    // delivery waits for the next one, so nothing answers inside the call that asked.
    std::vector<Event> due;
    // Events leave in the order they were queued, not by due time: if one due at 5.0 was queued
    // before one due at 4.9 and both are ready, the 5.0 event runs first.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= now + kTimeSlack) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& e : due) e.run();
}

bool LocalAdsSdk::bannerShown() const {
    auto b = banner_.lock();
    // The cast relies on CreateBanner, which stores a LocalBanner here.
    return b && static_cast<const LocalBanner&>(*b).onScreen();
}

void LocalAdsSdk::OpenInterstitial(std::shared_ptr<InterstitialAd> ad) {
    open_ = {};
    open_.kind = AdKind::Interstitial;
    open_.interstitial = ad;
    open_.openedAt = clock_();
    open_.card = NextCard();
    Log("Ads SDK: interstitial shown");
}

void LocalAdsSdk::OpenRewarded(std::shared_ptr<RewardedAd> ad) {
    open_ = {};
    open_.kind = AdKind::Rewarded;
    open_.rewarded = ad;
    open_.openedAt = clock_();
    open_.card = NextCard();
    Log("Ads SDK: rewarded advert shown");
}

int LocalAdsSdk::NextCard() {
    const int count = static_cast<int>(house_.cards.size());
    return count > 0 ? nextCard_++ % count : 0;
}

bool LocalAdsSdk::CoversScreen() const { return interstitialOpen() || rewardedOpen(); }

double LocalAdsSdk::rewardSecondsLeft() const {
    if (!rewardedOpen() || open_.rewardEarned) return 0;
    // The clock may pass the end of the countdown before DeliverEvents marks the reward, so the
    // result is held at zero instead of going negative.
    return std::max(0.0, open_.openedAt + kRewardSeconds - clock_());
}

void LocalAdsSdk::PressAt(Vec2 canvas) {
    if (!CoversScreen()) return;
    // Half the side, measured from the centre both ways; a press exactly on the edge counts as a
    // hit.
    const float h = kCloseSize / 2;
    if (std::fabs(canvas.x - kCloseCenter.x) <= h && std::fabs(canvas.y - kCloseCenter.y) <= h) CloseOpen();
    // A press anywhere else on the card does nothing: the card links nowhere.
}

bool LocalAdsSdk::CloseOnBack() {
    if (!CoversScreen()) return false;
    CloseOpen();
    return true;
}

void LocalAdsSdk::CloseOpen() {
    // Copied, then cleared, so the card is gone before any handler runs and OnAdClosed can show
    // another advert. Whether the reward was earned is not checked: closing a rewarded card early
    // sends OnAdClosed alone.
    OpenAd was = open_;
    open_ = {};
    Log(std::string("Ads SDK: ") + AdKindName(was.kind) + " closed");
    if (auto ad = was.interstitial.lock()) Later(*this, ad, [](InterstitialAd& a) {
        if (a.OnAdClosed) a.OnAdClosed();
    });
    if (auto ad = was.rewarded.lock()) Later(*this, ad, [](RewardedAd& a) {
        if (a.OnAdClosed) a.OnAdClosed();
    });
}

void LocalAdsSdk::AppendOverlay(std::vector<AdOverlayItem>& out) const {
    using K = AdOverlayItem::Kind;
    const float w = kViewHeight * kDefaultAspect;
    if (bannerShown() && !CoversScreen()) {
        // A strip along the top, over the game, marked as an advert at its right end.
        Add(out, K::Rect, kBannerCenter, kBannerSize, {1, 1, 1, 0.92f});
        if (!house_.bannerSprite.empty())
            Add(out, K::Sprite, {-w * 0.3f + 0.6f, 4.55f}, {0.7f, 0.7f}, {1, 1, 1, 1}, house_.bannerSprite);
        // The line keeps clear of a mark wider than the shortest.
        const float lineWidth = BannerLineWidth(house_.mark);
        Add(out, K::Text, {0.3f - (w * 0.5f - lineWidth) / 2, 4.55f}, {lineWidth, 0.6f}, kInk, {}, house_.bannerLine, 0.42f);
        AddMark(out, {w * 0.3f - 0.7f, 4.55f}, kBannerMarkHeight, house_.mark, true);
    }
    if (!CoversScreen()) return;
    const HouseAdCard* card = open_.card < static_cast<int>(house_.cards.size()) ? &house_.cards[static_cast<std::size_t>(open_.card)] : nullptr;
    Add(out, K::Rect, {0, 0}, {w + 0.2f, kViewHeight + 0.2f}, card ? card->background : kPlainCard);
    if (card) {
        if (!card->sprite.empty()) Add(out, K::Sprite, {0, 0.6f}, card->size, {1, 1, 1, 1}, card->sprite);
        Add(out, K::Text, {0, -2.6f}, {12, 1.2f}, kInk, {}, card->line, 1.0f);
    }
    // The mark, at the top in the middle, clear of both buttons.
    AddMark(out, {0, 4.2f}, 0.9f, house_.mark);
    if (rewardedOpen()) {
        const double left = rewardSecondsLeft();
        if (left > 0 || house_.rewardDoneSprite.empty()) {
            Add(out, K::Rect, {-7.0f, 3.7f}, {1.6f, 1.6f}, {1, 1, 1, 0.9f});
            countdown_ = std::to_string(static_cast<int>(std::ceil(std::max(0.0, left) - 1e-6)));
            Add(out, K::Text, {-7.0f, 3.7f}, {1.6f, 1.4f}, kInk, {}, countdown_, 1.1f);
        } else {
            Add(out, K::Sprite, {-7.0f, 3.7f}, {1.6f, 1.6f}, {1, 1, 1, 1}, house_.rewardDoneSprite);
        }
    }
    // The close button: large, in the corner, always there, working from the first moment.
    if (!house_.closeSprite.empty()) {
        Add(out, K::Sprite, kCloseCenter, {kCloseSize, kCloseSize}, {1, 1, 1, 1}, house_.closeSprite);
    } else {
        Add(out, K::Rect, kCloseCenter, {kCloseSize, kCloseSize}, kInk);
        Add(out, K::Text, kCloseCenter, {kCloseSize, kCloseSize}, {1, 1, 1, 1}, {}, "X", kCloseSize * 0.7f);
    }
}

} // namespace cp
