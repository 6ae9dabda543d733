// Any bytes as a language's compiled catalogue: it is read or refused as a whole, never read past
// its end, and every text it gives is one of its own bytes.
#include <cstdlib>
#include <string_view>

#include "platform/Language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    cp::lang::Catalogue catalogue;
    std::string error;
    const bool read = catalogue.LoadBytes(bytes, error);
    if (!read && error.empty()) std::abort(); // a refusal always says why
    if (!read && catalogue.size() != 0) std::abort(); // nothing half read
    for (std::string_view key : {"Privacy", "Ad", "Great!"}) {
        const std::string_view t = catalogue.Find(key);
        if (t.size() > size) std::abort();
        (void)catalogue.Find(key, "praise-great");
    }
    return 0;
}
