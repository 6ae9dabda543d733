// The mixing stage's spoon chain: powder, sugar and cream, two spoonfuls each, one chain over the
// table of spoons (their places in MixingPlaces.h, shared with the drag) and of what each does.
#include "game/flow/GameManager.h"
#include "game/presentation/effects/Celebration.h"
#include "game/stages/mixing/Mixing.h"
#include "game/stages/mixing/MixingPlaces.h"
#include "platform/Runtime.h"

namespace cp {

using namespace mixing;

namespace {
using E = Ease;

// What each spoon's chain does beyond its places: the named steps its tweens come back to, how
// it dips (sugar and cream), the layer it carries and how it pours, its bowl levels.
struct SpoonChain {
    void (Mixing::*offer)();     // it waits for the child
    void (Mixing::*dipped)();    // down in its source
    void (Mixing::*filled)();    // lifted out, filled
    void (Mixing::*poured)();    // turned over the bowl
    void (Mixing::*layerBack)(); // its layer went into the bowl
    void (Mixing::*again)();     // the spoonful is done
    void (Mixing::*after)();     // the next ingredient's first step
    Vec2 dip;
    bool dipTurns;
    float dipTurn;
    const char* takeSound;
    float liftTurn;
    const char* layer;
    bool materialLayer; // the layer shows through its material's colour
    float pourTurn;
    bool stream;        // pours as a particle stream; else the layer moves into the bowl
    Vec2 layerHome;     // the layer's local position back on the spoon
    float levels[2];    // the bowl's level after the first and the second spoonful
};

const SpoonChain kChains[kSpoonCount] = {
    {&Mixing::SpoonD, nullptr, nullptr, &Mixing::PowderM, &Mixing::SpoonLayerSet, &Mixing::TubAgainSpoon, &Mixing::SugarSpoonM,
     {}, false, 0, "", 0, "PowderLayer", false, -44.64f, false, {0.02518749f, 0.04252654f}, {0.5f, 0.53f}},
    {&Mixing::SugarSpoonD, &Mixing::SpoonOutSugar, &Mixing::Sugar2SpoonD, &Mixing::SugarParticle, nullptr, &Mixing::AgainSugarSpoonD,
     &Mixing::CreamSpoonM, {-0.536f, -1.351f}, false, 0, "SugarTaking", -42.7f, "SugarSpoonL", true, 0, true, {}, {0.59f, 0.65f}},
    {&Mixing::CreamSpoonD, &Mixing::SpoonOutCream, &Mixing::Cream2SpoonD, &Mixing::CreamM, &Mixing::SpoonCreamLayerSet,
     &Mixing::CreamAgainSpoon, &Mixing::OilDrag, {2.159f, -1.597f}, true, 60.25f, "BowlSound", 0, "SpoonCreamLayer", false, 89.22f,
     false, {0.09800051f, 0.2260001f}, {0.69f, 0.73f}},
};
const char* const kSugarStream = "SugarP";
const char* const kSugarSound = "SugarPouring";

// The level table has one row per spoonful (1 or 2); later counts keep the last row.
float Spoonful(const float (&levels)[2], int spoonCount) { return levels[spoonCount >= 2 ? 1 : 0]; }
} // namespace

// ---------------------------------------------------------------- spoons

// The named steps of the three spoon chains, each handing its spoon on to the steps below.
void Mixing::SpoonD() { Offer(kPowder); }
void Mixing::TubSpoonRect() { Filled(kPowder); }
void Mixing::TubSpoonSet() { Tilt(kPowder); }
void Mixing::PowderM() { Pour(kPowder); }
void Mixing::SpoonLayerSet() { LayerBack(kPowder); }
void Mixing::TubAgainSpoon() { Again(kPowder); }

void Mixing::SugarSpoonM() { Enter(kSugar); }
void Mixing::SugarSpoonD() { Offer(kSugar); }
void Mixing::SpoonInSugar() { Dip(kSugar); }
void Mixing::SpoonOutSugar() { Lift(kSugar); }
void Mixing::Sugar2SpoonD() { Filled(kSugar); }
void Mixing::SecondSugarSpoonWork() { Tilt(kSugar); }
void Mixing::SugarParticle() { Pour(kSugar); }
void Mixing::AgainSugarSpoonD() { Again(kSugar); }

void Mixing::CreamSpoonM() { Enter(kCream); }
void Mixing::CreamSpoonD() { Offer(kCream); }
void Mixing::SpoonInCream() { Dip(kCream); }
void Mixing::SpoonOutCream() { Lift(kCream); }
void Mixing::Cream2SpoonD() { Filled(kCream); }
void Mixing::SecondCreamSpoonWork() { Tilt(kCream); }
void Mixing::CreamM() { Pour(kCream); }
void Mixing::SpoonCreamLayerSet() { LayerBack(kCream); }
void Mixing::CreamAgainSpoon() { Again(kCream); }

void Mixing::SpoonTaken(int s) { kSpoons[s].dips ? Dip(s) : Filled(s); }
void Mixing::SpoonOverBowl(int s) { Tilt(s); }

// A new spoon comes in; two spoonfuls follow.
void Mixing::Enter(int s) {
    GameManager& game = GameManager::Instance();
    game.Spoon1 = false;
    game.Spoon2 = false;
    SpoonCount = 1;
    Tween.Moves(kSpoons[s].name, kSpoons[s].wait.x, kSpoons[s].wait.y, 1, 0, E::EaseOutElastic, kChains[s].offer, &object());
}

void Mixing::Offer(int s) {
    GameManager::Instance().Spoon1 = true;
    downArrow(kSpoons[s].restArrow.x, kSpoons[s].restArrow.y);
    AddDrag(kSpoons[s].name);
}

// A dipping spoon, set down in its source, goes into it and comes out filled.
void Mixing::Dip(int s) {
    const Spoon& spoon = kSpoons[s];
    const SpoonChain& chain = kChains[s];
    if (chain.dipTurns) Tween.Rotations(spoon.name, chain.dipTurn, 0.5f, 0, E::Linear, {}, &object());
    Tween.Moves(spoon.name, chain.dip.x, chain.dip.y, 0.5f, 0, E::Linear, chain.dipped, &object());
}

void Mixing::Lift(int s) {
    const Spoon& spoon = kSpoons[s];
    const SpoonChain& chain = kChains[s];
    lookup_.PlaySound(chain.takeSound);
    if (chain.materialLayer) lookup_.SetMaterialAlpha(chain.layer, 1);
    else lookup_.SetAlpha(chain.layer, 1);
    Tween.Rotations(spoon.name, chain.liftTurn, 0.5f, 0, E::Linear, {}, &object());
    Tween.Moves(spoon.name, spoon.lifted.x, spoon.lifted.y, 0.5f, 0, E::Linear, chain.filled, &object());
}

// Filled: the powder spoon is still held and the arrow shows the bowl; a dipping spoon rests
// filled and is the child's to carry again.
void Mixing::Filled(int s) {
    const Spoon& spoon = kSpoons[s];
    GameManager::Instance().Spoon2 = true;
    if (!spoon.dips) {
        downArrow(spoon.bowlArrow.x, spoon.bowlArrow.y);
        return;
    }
    downArrow(spoon.filledArrow.x, spoon.filledArrow.y);
    AddDrag(spoon.name);
}

void Mixing::Tilt(int s) { Tween.Rotations(kSpoons[s].name, kChains[s].pourTurn, 0.5f, 0, E::Linear, kChains[s].poured, &object()); }

// Sugar pours as a stream; powder and cream as their layer moving into the bowl.
void Mixing::Pour(int s) {
    const SpoonChain& chain = kChains[s];
    if (chain.stream) {
        lookup_.PlayEffect(kSugarStream);
        lookup_.PlaySound(kSugarSound);
        Tween.FadeSlow(chain.layer, 0, 1, 0.5f, E::Linear, chain.again, &object());
        RaiseBowl(Spoonful(chain.levels, SpoonCount), 0.2f);
        return;
    }
    lookup_.Reparent(chain.layer, "");
    Tween.Moves(chain.layer, -5.14f, -0.26f, 0.5f, 0, E::Linear, chain.layerBack, &object());
    RaiseBowl(Spoonful(chain.levels, SpoonCount), 0.8f);
}

void Mixing::LayerBack(int s) {
    const char* spoon = kSpoons[s].name;
    const SpoonChain& chain = kChains[s];
    PlayTaskDone(kBowlPartyX, kBowlPartyY);
    lookup_.Reparent(chain.layer, spoon);
    if (SceneObject* layer = lookup_.Need(chain.layer)) layer->transform().SetLocalPosition({chain.layerHome.x, chain.layerHome.y, 0});
    lookup_.SetAlpha(chain.layer, 0);
    Tween.Rotations(spoon, 0, 0.5f, 0, E::Linear, chain.again, &object());
}

// One spoonful done: the spoon comes back for the second, or goes and the next ingredient comes.
void Mixing::Again(int s) {
    const Spoon& spoon = kSpoons[s];
    const SpoonChain& chain = kChains[s];
    if (chain.stream) {
        lookup_.StopSound(kSugarSound);
        lookup_.StopEffect(kSugarStream);
        PlayTaskDone(kBowlPartyX, kBowlPartyY);
    }
    SpoonCount += 1;
    lookup_.SortWithContent(spoon.name, 15);
    if (SpoonCount < 3) Tween.Moves(spoon.name, spoon.wait.x, spoon.wait.y, 1, 0, E::EaseOutElastic, chain.offer, &object());
    else Tween.Moves(spoon.name, kAwayX, kAwayY, 1, 0, E::EaseInElastic, chain.after, &object());
}

} // namespace cp
