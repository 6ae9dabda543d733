/*
 * Builds a small message box over the running scene and takes it down again. Show creates the root
 * object with its canvas, and Build hangs the dim, two lines of text and the OK button on it.
 * Pressing OK leads to Okay, which destroys the root.
 */
#include "game/ads/StoreNotice.h"

#include "game/ads/BoxParts.h"

#include "platform/BackKey.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace cp {
using namespace box;
namespace {
// The text area is 9.4 wide and one and a half font sizes high, so a size of 0.4 gets a height of
// 0.6.
void Line(SceneObject& o, const char* text, float fontSize) { Label(o, text, fontSize, {9.4f, fontSize * 1.5f}); }
} // namespace

const ClassInfo& StoreNotice::Info() {
    static const ClassInfo info = ClassBuilder<StoreNotice>("StoreNotice").method("Okay", &StoreNotice::Okay).build();
    return info;
}

void StoreNotice::Show() {
    Runtime& rt = Rt();
    // The root's name serves as the lock: while an object of that name is found, another call
    // builds nothing.
    if (rt.Find(kObjectName)) return;
    SceneObject* root = rt.CreateObject(kObjectName);
    root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
    root->AddComponent<StoreNotice>()->Build();
    Log("Store notice: the store could not be opened");
}

void StoreNotice::Build() {
    SceneObject& root = object();
    DimAndPanel(root, "StoreNotice", {0, 0.1f}, {10.4f, 4.8f});
    Line(*Child(root, "StoreNoticeLine", {0, 1.25f}), kLine, 0.4f);
    Line(*Child(root, "StoreNoticeHint", {0, 0.5f}), "Please look for Chilly Pops in your app store.", 0.32f);
    SceneObject* ok = Child(root, "StoreNoticeOk", {0, -1.05f});
    auto* img = ok->AddComponent<Image>();
    img->sprite = "Shared/ok";
    img->size = {1.5f, 1.5f};
    // The button finds its target by name, so this must be the name Show gave the root.
    ok->AddComponent<Button>()->Bind(kObjectName, &StoreNotice::Okay);
    root.AddComponent<ClosesOnBack>()->button = ok;
}

void StoreNotice::Okay() {
    // A call that comes after the object was destroyed ends here, so closing is logged and done
    // once.
    if (object().destroyed()) return;
    Log("Store notice closed");
    object().Destroy();
}

} // namespace cp
