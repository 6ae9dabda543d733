#include "platform/BackKey.h"

#include <climits>

#include "platform/Ads.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/PointerRouter.h"
#include "platform/Runtime.h"
#include "platform/Ui.h"

namespace cp {

const ClassInfo& ClosesOnBack::Info() {
    static const ClassInfo info = ClassBuilder<ClosesOnBack>("ClosesOnBack").field("button", &ClosesOnBack::button).build();
    return info;
}

ClosesOnBack* TopClosesOnBack(Runtime& rt) {
    // Drawing order: canvases by sorting order, ties and everything within one canvas in scene
    // order; what is drawn last lies on top. Something outside any canvas lies under the UI.
    ClosesOnBack* top = nullptr;
    int topOrder = INT_MIN;
    rt.ForEachObject([&](SceneObject& o) {
        auto* c = o.GetComponent<ClosesOnBack>();
        if (!c || !c->enabled() || !o.activeInHierarchy()) return;
        Canvas* cv = CanvasOf(o);
        const int order = cv ? cv->sortingOrder : INT_MIN;
        if (!top || order >= topOrder) {
            top = c;
            topOrder = order;
        }
    }, true);
    return top;
}

void RouteBackKey(Runtime& rt) {
    Input& in = rt.input();
    if (!in.BackPressed()) return;
    if (rt.ads().CloseOnBack()) {
        in.TakeBack();
        return;
    }
    ClosesOnBack* top = TopClosesOnBack(rt);
    if (!top) return;
    in.TakeBack();
    SceneObject* target = top->button.get();
    if (!target) target = &top->object();
    auto* b = target->GetComponent<Button>();
    if (!b || !b->enabled()) {
        LogWarning("ClosesOnBack on \"" + top->object().name() + "\": \"" + target->name() + "\" is no button");
        return;
    }
    Log("Back key: closes " + top->object().name());
    // Answered as a press on the button: a short squash and its tick (a box's own click sounds
    // by itself).
    rt.pointer().feedback().Answer(*target, PressFeedback::Kind::Pulse, rt.time(), b->ownClickSound ? nullptr : &rt.audio());
    b->Click();
}

} // namespace cp
