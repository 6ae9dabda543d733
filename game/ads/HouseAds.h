#pragma once
// Chilly Pops' own adverts, which the ads SDK shows when it has nothing else: the game's own
// pictures and words, nothing to buy, nowhere to go.
#include "platform/Ads.h"

namespace cp {

HouseAds ChillyPopsHouseAds();

} // namespace cp
