#include "platform/AppServices.h"

#include "platform/Log.h"

namespace cp {

// Without a system to hand it to, a link is only noted (headless runs and tests read it).
bool AppServices::OpenURL(const std::string& url) {
    opened_.push_back(url);
    Log("open link: " + url);
    return true;
}

} // namespace cp
