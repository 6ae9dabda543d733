/*
 * Fills in the record of house adverts that MobAdsNetwork hands to the ad service before
 * initialising it: a banner line and three cards, each with a picture and a caption.
 */
#include "game/ads/HouseAds.h"

namespace cp {

HouseAds ChillyPopsHouseAds() {
    HouseAds ads;
    ads.mark = "Ad";
    ads.bannerSprite = "Shared/star";
    ads.bannerLine = "Chilly Pops: cold, sweet, fun!";
    ads.cards = {
        {"Shared/kid", "Chilly Pops!", {0.56f, 0.83f, 1.0f, 1}, {2.8f, 4.64f}},
        {"Shared/star", "Cold and yummy!", {1.0f, 0.8f, 0.87f, 1}, {4.2f, 4.2f}},
        {"Shared/heart", "Make another one!", {0.8f, 0.93f, 0.75f, 1}, {4.2f, 4.2f}},
    };
    ads.closeSprite = "Shared/no";
    ads.rewardDoneSprite = "Shared/star";
    return ads;
}

} // namespace cp
