#include "platform/AppServices.h"

#include "platform/Log.h"

namespace cp {

// Without a system to hand it to, a link is only noted (headless runs and tests read it).
bool AppServices::OpenURL(const std::string& url) {
    opened_.push_back(url);
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (links_ == Links::None || (links_ == Links::Web && !web)) {
        LogWarning("could not open the link " + url + ": nothing here opens it");
        return false;
    }
    Log("open link: " + url);
    return true;
}

} // namespace cp
