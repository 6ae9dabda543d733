#pragma once
// Services of the application around the game: quitting, links, identity, network, orientation.
#include <string>
#include <vector>

namespace cp {

// The application identifier (its store page, its folders on the device).
inline constexpr const char* kAppIdentifier = "io.chillypops.game";

enum class Orientation { LandscapeLeft, LandscapeRight, Portrait, PortraitUpsideDown };

class AppServices {
public:
    virtual ~AppServices() = default;
    virtual void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Opens a link in the system's browser or store; false (logged, never fatal) when nothing
    // takes it.
    virtual bool OpenURL(const std::string& url);
    // Which links a run without a system opens (headless runs, tests): every one, web pages
    // only (as a desktop, where no program takes a store's own link), or none.
    enum class Links { All, Web, None };
    void SetLinks(Links links) { links_ = links; }
    const std::vector<std::string>& openedLinks() const { return opened_; }
    virtual std::string Identifier() const { return identifier_; }
    void SetIdentifier(std::string id) { identifier_ = std::move(id); }
    virtual bool InternetReachable() const { return online_; }
    virtual void SetOnline(bool online) { online_ = online; }
    void SetOrientation(Orientation o) { orientation_ = o; }
    Orientation orientation() const { return orientation_; }

protected:
    std::vector<std::string> opened_;
    bool quitRequested_ = false;
    bool online_ = true;
    Links links_ = Links::All;
    std::string identifier_ = kAppIdentifier;
    Orientation orientation_ = Orientation::LandscapeLeft;
};

} // namespace cp
