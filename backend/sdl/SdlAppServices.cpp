#include "backend/sdl/SdlAppServices.h"

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#if defined(__linux__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "platform/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace cp::sdl {
namespace {

[[maybe_unused]] constexpr std::chrono::seconds kRecheckAfter{1};

// A file that cannot be opened gives an empty string, so an absent route table simply holds no
// routes.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned HexFlags(const std::string& text) {
    try {
        return static_cast<unsigned>(std::stoul(text, nullptr, 16));
    } catch (...) {
        return 0;
    }
}

#if defined(__linux__) && !defined(__ANDROID__)
// How long a desktop's opener is given to say that nothing takes a link. It says so at once
// (no program for a market: link, no browser); one still running after this has started one.
constexpr auto kOpenerVerdict = std::chrono::seconds(2);

// xdg-open, waited for a moment: SDL_OpenURL says nothing of whether anything took the link.
bool OpenOnDesktop(const std::string& url, std::string& why) {
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open", link = url;
    char* argv[] = {program.data(), link.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (rc != 0) {
        why = std::string("xdg-open could not be started: ") + std::strerror(rc);
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + kOpenerVerdict;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
            why = WIFEXITED(status) ? "nothing here opens it (xdg-open ended with " + std::to_string(WEXITSTATUS(status)) + ")"
                                    : std::string("xdg-open stopped");
            return false;
        }
        if (r < 0) return true; // not ours to wait for (children reaped elsewhere)
        if (std::chrono::steady_clock::now() >= until) {
            std::thread([pid] {
                int s = 0;
                waitpid(pid, &s, 0);
            }).detach();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
#endif

constexpr unsigned kRouteUp = 0x1;       // RTF_UP
constexpr unsigned kRouteReject = 0x200; // RTF_REJECT: an "unreachable" default

} // namespace

bool SdlAppServices::HasDefaultRoute(std::string_view ipv4, std::string_view ipv6,
                                     const std::function<bool(const std::string&)>& interfaceUp) {
    // The flags are tested before interfaceUp, which may read a file: 0x0003 passes on to it,
    // 0x0201 is up but rejected and stops here.
    auto usable = [&](const std::string& iface, unsigned flags) {
        return (flags & kRouteUp) && !(flags & kRouteReject) && iface != "lo" && interfaceUp(iface);
    };
    std::istringstream v4{std::string(ipv4)};
    std::string line;
    std::getline(v4, line); // header: Iface Destination Gateway Flags ...
    while (std::getline(v4, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        if (fields >> iface >> destination >> gateway >> flags && destination == "00000000" && usable(iface, HexFlags(flags)))
            return true;
    }
    // dest prefix-len src src-len next-hop metric refcnt use flags iface
    std::istringstream v6{std::string(ipv6)};
    // Unlike the IPv4 table this one has no header, so the first line is already a route.
    while (std::getline(v6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, hop, metric, refs, use, flags, iface;
        if (fields >> destination >> prefix >> source >> sourcePrefix >> hop >> metric >> refs >> use >> flags >> iface &&
            destination == std::string(32, '0') && prefix == "00" && usable(iface, HexFlags(flags)))
            return true;
    }
    return false;
}

void SdlAppServices::Quit() {
    AppServices::Quit();
    // Without a running event system there is no queue to post to, and the base class call above
    // has to be enough.
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
}

bool SdlAppServices::OpenURL(const std::string& url) {
    opened_.push_back(url);
#if defined(__linux__) && !defined(__ANDROID__)
    std::string why;
    if (!OpenOnDesktop(url, why)) {
        LogWarning("could not open the link " + url + ": " + why);
        return false;
    }
    Log("open link: " + url);
    return true;
#elif defined(__EMSCRIPTEN__)
    // A browser has nothing that takes a store's own link: only web pages are opened.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        LogWarning("could not open the link " + url + ": a browser does not open it");
        return false;
    }
#endif
    if (SDL_OpenURL(url.c_str()) != 0) {
        LogWarning("could not open the link " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

void SdlAppServices::SetOnline(bool online) {
    AppServices::SetOnline(online);
    override_ = online;
}

bool SdlAppServices::MachineHasDefaultRoute(const std::filesystem::path& procNet, const std::filesystem::path& sysClassNet) {
    const std::string ipv4 = ReadAll(procNet / "route"), ipv6 = ReadAll(procNet / "ipv6_route");
    return HasDefaultRoute(ipv4, ipv6, [&](const std::string& iface) {
        // "unknown" is what many tunnels and virtual links report while they carry traffic.
        std::string state = ReadAll(sysClassNet / iface / "operstate");
        while (!state.empty() && (state.back() == '\n' || state.back() == ' ')) state.pop_back();
        // An interface without an operstate file reads as empty text and counts as down.
        return state == "up" || state == "unknown";
    });
}

bool SdlAppServices::InternetReachable() const {
    if (override_) return *override_;
#if defined(__linux__) && !defined(__ANDROID__)
    const auto now = std::chrono::steady_clock::now();
    if (!cached_ || now - checkedAt_ >= kRecheckAfter) {
        cached_ = MachineHasDefaultRoute();
        checkedAt_ = now;
    }
    return *cached_;
#elif defined(__EMSCRIPTEN__)
    // A page asks the browser, which knows when the device has no network (node, running the
    // walkthroughs, has no navigator: online, as a desktop without route tables would say).
    return EM_ASM_INT({ return typeof navigator === "undefined" || navigator.onLine ? 1 : 0; }) != 0;
#else
    // No route tables to read here: assume a phone or desktop is online unless told otherwise.
    return online_;
#endif
}

} // namespace cp::sdl
