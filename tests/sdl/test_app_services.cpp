// Internet reachability on a desktop: read from the routing tables, never by sending anything;
// the command line's choice wins.
#include <gtest/gtest.h>

#include "backend/sdl/SdlAppServices.h"
#include "platform/Log.h"

namespace cp::sdl {
namespace {

// Feeds routing tables to HasDefaultRoute as plain text, so the rule can be checked without
// depending on the machine's network. Each case supplies an IPv4 table, an IPv6 table and the
// state of eth0, and expects one yes or no. A last test asks the real machine and checks that an
// explicit choice overrides its answer until it is cleared.
constexpr const char* kIpv4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
constexpr const char* kV6Zero = "00000000000000000000000000000000";

// Builds one line of the IPv6 table, which has no header. Addresses are 32 hex digits without
// colons, and the interface name comes last.
std::string V6Route(const char* dest, const char* prefix, const char* hop, const char* flags, const char* iface) {
    return std::string(dest) + " " + prefix + " " + kV6Zero + " 00 " + hop + " 00000400 00000002 00000000 " + flags + " " + iface + "\n";
}

struct RouteCase {
    const char* name;
    std::string ipv4, ipv6;
    bool eth0Up;
    bool reachable;
};

class DefaultRoute : public ::testing::TestWithParam<RouteCase> {};

TEST_P(DefaultRoute, MeansTheInternetCanBeReached) {
    const RouteCase& c = GetParam();
    // Stands in for the system's interface check: every name but eth0 counts as down, the loopback
    // included.
    auto up = [&](const std::string& iface) { return iface == "eth0" && c.eth0Up; };
    EXPECT_EQ(SdlAppServices::HasDefaultRoute(c.ipv4, c.ipv6, up), c.reachable);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DefaultRoute,
    ::testing::Values(
        RouteCase{"ipv4_default_via_an_interface_that_is_up",
                  std::string(kIpv4Header) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", "", true, true},
        RouteCase{"ipv4_default_via_an_interface_that_is_down",
                  std::string(kIpv4Header) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", "", false, false},
        RouteCase{"only_the_local_network", std::string(kIpv4Header) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
                  "", true, false},
        RouteCase{"ipv6_default_only", kIpv4Header, V6Route(kV6Zero, "00", "fd000000000000000000000000000001", "00000003", "eth0"),
                  true, true},
        RouteCase{"ipv6_unreachable_default_on_loopback", kIpv4Header, V6Route(kV6Zero, "00", kV6Zero, "00200200", "lo"), true, false},
        RouteCase{"no_tables_at_all", "", "", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SdlAppServices, CommandLineChoiceWinsOverTheCheck) {
    SdlAppServices services;
    // The machine's answer is unknown, so the test forces its opposite, which makes the override
    // visible with or without a network.
    const bool machine = services.InternetReachable();
    services.SetOnline(!machine);
    EXPECT_EQ(services.InternetReachable(), !machine);
    services.ClearOnlineOverride();
    EXPECT_EQ(services.InternetReachable(), machine);
}

// A link that nothing on the machine takes (a store's own link on a desktop) is said to have
// failed, so that the game can try the store's web page and then tell the grown-up; SDL's own
// opener would report it opened. With no display, no desktop and no browser named, the desktop's
// opener has nothing to hand any link to.
TEST(SdlAppServices, ALinkNothingTakesIsReportedAsNotOpened) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "BROWSER"}) unsetenv(name);
    SetLogEcho(false);
    ClearLog();
    SdlAppServices app;
    EXPECT_FALSE(app.OpenURL("chillypops-nothing-takes-this://details?id=io.chillypops.game"));
    EXPECT_TRUE(LogContains("could not open the link chillypops-nothing-takes-this://"));
    EXPECT_EQ(app.openedLinks().size(), 1u);
}

} // namespace
} // namespace cp::sdl
