#pragma once

namespace cp {
// Makes the component classes of the advertising known to scene files.
void RegisterAdsComponents();
} // namespace cp
