// A new runtime is a new run of the game: the shared game state, the ad service and the
// class-wide flags of the stages start as the game starts, whatever the run before left.
#include <gtest/gtest.h>

#include "game/ads/MobAdsNetwork.h"
#include "game/flow/GameManager.h"
#include "game/flow/MainMenu.h"
#include "game/presentation/sound/BgSoundController.h"
#include "game/stages/milking/MilkFillingBal.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

constexpr const char* kKeepers = R"({ "objects": [
  { "name": "AdsService", "components": [ { "type": "MobAdsNetwork", "PackageName": "io.chillypops.game" } ] },
  { "name": "Music", "components": [ { "type": "BgSoundController" } ] } ] })";

TEST(FreshRun, StartsWithTheGamesInitialStateAndNoServiceOfTheRunBefore) {
    {
        test::TestRuntime before;
        before.Scene(kKeepers);
        before.Frames(1);
        ASSERT_NE(MobAdsNetwork::instance, nullptr);
        ASSERT_NE(BgSoundController::Instance(), nullptr);
        auto& game = GameManager::Instance();
        game.IceCreams = 2;
        game.MilkCount = 3;
        game.Spoon1 = game.Spoon2 = true;
        game.MoldCounter = 4;
        game.currentaddnumber = 5;
        MilkFillingBal::Bars = true;
        MainMenu::ExitIsOk = true;
    }
    test::TestRuntime fresh;
    EXPECT_EQ(MobAdsNetwork::instance, nullptr);
    EXPECT_FALSE(MobAdsNetwork::bannerView);
    EXPECT_EQ(BgSoundController::Instance(), nullptr);
    const auto& game = GameManager::Instance();
    EXPECT_EQ(game.IceCreams, 1);
    EXPECT_EQ(game.MilkCount, 1);
    EXPECT_FALSE(game.Spoon1);
    EXPECT_FALSE(game.Spoon2);
    EXPECT_EQ(game.MoldCounter, 1);
    EXPECT_EQ(game.currentaddnumber, 0);
    EXPECT_FALSE(MilkFillingBal::Bars);
    EXPECT_FALSE(MainMenu::ExitIsOk);

    // And the new run's own service is the one every caller reaches.
    fresh.Scene(kKeepers);
    fresh.Frames(1);
    ASSERT_NE(MobAdsNetwork::instance, nullptr);
    EXPECT_EQ(&MobAdsNetwork::instance->object(), fresh->Find("AdsService"));
}

} // namespace
