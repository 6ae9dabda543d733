/*
 * Grows the sprite of "Bar1" in a coroutine for as long as the shared flag Bars stays true.
 * BarFilling raises the flag and starts the growth; clearing the flag does not stop the coroutine
 * at once but makes it end at its next step.
 */
#include "game/stages/milking/MilkFillingBal.h"

#include "game/presentation/Display.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

const ClassInfo& MilkFillingBal::Info() {
    static const ClassInfo info = ClassBuilder<MilkFillingBal>("MilkFillingBal")
                                      .method("BarFilling", &MilkFillingBal::BarFilling)
                                      .method("BarAgainStop", &MilkFillingBal::BarAgainStop)
                                      .build();
    return info;
}

void MilkFillingBal::Start() { ApplyDisplaySettings(); }

void MilkFillingBal::Update() { KeepLandscape(); }

void MilkFillingBal::BarFilling() {
    Bars = true;
    StartCoroutine(BarFill());
}

void MilkFillingBal::BarAgainStop() { Bars = false; }

Sequence MilkFillingBal::BarFill() {
    co_await WaitSeconds{0};
    while (true) {
        SceneObject* bar = Find("Bar1");
        auto* r = bar ? bar->GetComponent<SpriteRenderer>() : nullptr;
        if (!r) {
            LogWarning("MilkFillingBal on \"" + name() + "\": no active \"Bar1\" with a sprite renderer; the milk bar cannot fill");
            co_return;
        }
        Vec2 size = r->size();
        // Tested before growing, so a full bar ends slightly above the limit: at 60 frames a
        // second a step adds about 0.017, and the last one can reach about 2.73.
        if (size.y > kFullHeight || !Bars) {
            Log("yes");
            co_return;
        }
        r->SetSize({kWidth, size.y + Rt().deltaTime()});
        co_await WaitSeconds{0.001};
    }
}

} // namespace cp
