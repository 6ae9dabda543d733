#pragma once
// Application services on a desktop or phone through SDL: quitting, opening links, and whether
// the internet can be reached, judged from the machine's routes without sending anything.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/AppServices.h"

namespace cp::sdl {

class SdlAppServices : public AppServices {
public:
    // Sets the quit flag and posts SDL_QUIT, so that the frame loop ends after this frame.
    void Quit() override;
    // SDL_OpenURL; a failure is logged as a warning and returns false.
    bool OpenURL(const std::string& url) override;
    // The command line's choice when one was made (SetOnline), else the route check.
    bool InternetReachable() const override;
    // A fixed answer that wins over the check (--online / --offline).
    void SetOnline(bool online) override;
    void ClearOnlineOverride() { override_.reset(); }

    // Whether the routing tables name a default route through an interface that is up:
    // `ipv4` is /proc/net/route, `ipv6` is /proc/net/ipv6_route; `interfaceUp` answers for a name.
    static bool HasDefaultRoute(std::string_view ipv4, std::string_view ipv6,
                                const std::function<bool(const std::string&)>& interfaceUp);
    // Reads the live tables (false where they do not exist).
    static bool MachineHasDefaultRoute(const std::filesystem::path& procNet = "/proc/net",
                                       const std::filesystem::path& sysClassNet = "/sys/class/net");

private:
    std::optional<bool> override_;
    // The check reads small files; it is repeated at most once a second.
    mutable std::optional<bool> cached_;
    mutable std::chrono::steady_clock::time_point checkedAt_{};
};

} // namespace cp::sdl
