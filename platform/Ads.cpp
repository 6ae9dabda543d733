#include "platform/Ads.h"

#include "platform/Log.h"

namespace cp {
namespace {
// Game time is a sum of frame times; a due event is run with this much slack (as waits are).
constexpr double kTimeSlack = 1e-6;
} // namespace

LocalAdsSdk::LocalAdsSdk(std::function<double()> clock, double initDelay)
    : clock_(std::move(clock)), initDelay_(initDelay) {}

void LocalAdsSdk::Initialize(std::function<void()> onComplete) {
    Log(std::string("Ads SDK: initialising, second network consent ") + (secondConsent_ ? "true" : "false"));
    pending_.push_back({clock_() + initDelay_, [this, done = std::move(onComplete)] {
                            initialized_ = true;
                            Log("Ads SDK: initialised");
                            if (done) done();
                        }});
}

void LocalAdsSdk::DeliverEvents(double now) {
    // Take the due events out first: a handler may queue new ones.
    std::vector<Event> due;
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

} // namespace cp
