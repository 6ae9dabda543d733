#pragma once
// The mobile ads SDK behind one interface, and our local implementation of it.
//
// Events of the SDK (initialisation complete; later: advert loaded, failed, closed) are never
// delivered inside the call that caused them: they are queued with a due time in game seconds
// and delivered between frames, when Runtime::Frame calls DeliverEvents right after the
// sequences and delayed calls. The local SDK never touches the network.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cp {

// Advert slots. The local SDK does not load adverts yet: a slot shows nothing.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void Show() {}
    virtual void Hide() {}
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual bool IsLoaded() const { return false; }
    virtual void Show() {}
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual bool IsLoaded() const { return false; }
    virtual void Show() {}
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
    // Runs the events that are due at game time `now`.
    virtual void DeliverEvents(double now) = 0;
};

// Our own SDK: initialisation completes `initDelay` game seconds after the call.
class LocalAdsSdk : public AdsSdk {
public:
    static constexpr double kDefaultInitDelay = 0.5;
    // `clock` gives the game time of the runtime that delivers the events.
    explicit LocalAdsSdk(std::function<double()> clock, double initDelay = kDefaultInitDelay);

    void Initialize(std::function<void()> onComplete) override;
    void SetSecondNetworkConsent(bool consent) override { secondConsent_ = consent; }
    bool secondNetworkConsent() const override { return secondConsent_; }
    void DeliverEvents(double now) override;

    bool initialized() const { return initialized_; }
    std::size_t pendingEvents() const { return pending_.size(); }

private:
    struct Event {
        double due;
        std::function<void()> run;
    };
    std::function<double()> clock_;
    double initDelay_;
    bool secondConsent_ = false;
    bool initialized_ = false;
    std::vector<Event> pending_;
};

} // namespace cp
