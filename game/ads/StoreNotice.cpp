#include "game/ads/StoreNotice.h"

#include "platform/BackKey.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace cp {
namespace {
constexpr int kSortingOrder = 900; // over every canvas of the game, under the adverts
constexpr Color kInk{0.29f, 0.21f, 0.32f, 1};

SceneObject* Child(SceneObject& parent, const char* name, Vec2 at) {
    SceneObject* o = parent.runtime().CreateObject(name, &parent);
    o->transform().SetLocalPosition({at.x, at.y, 0});
    return o;
}

void Line(SceneObject& o, const char* text, float fontSize) {
    auto* t = o.AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->size = {9.4f, fontSize * 1.5f};
    t->color = kInk;
}
} // namespace

const ClassInfo& StoreNotice::Info() {
    static const ClassInfo info = ClassBuilder<StoreNotice>("StoreNotice").method("Okay", &StoreNotice::Okay).build();
    return info;
}

void StoreNotice::Show() {
    Runtime& rt = Rt();
    if (rt.Find(kObjectName)) return;
    SceneObject* root = rt.CreateObject(kObjectName);
    root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
    root->AddComponent<StoreNotice>()->Build();
    Log("Store notice: the store could not be opened");
}

void StoreNotice::Build() {
    SceneObject& root = object();
    auto* dim = Child(root, "StoreNoticeDim", {0, 0})->AddComponent<Image>();
    dim->size = {17.8f, 10.1f};
    dim->color = {0.118f, 0.082f, 0.188f, 0.6f};
    auto* panel = Child(root, "StoreNoticePanel", {0, 0.1f})->AddComponent<Image>();
    panel->sprite = "Shared/panel";
    panel->sliced = true;
    panel->size = {10.4f, 4.8f};
    Line(*Child(root, "StoreNoticeLine", {0, 1.25f}), kLine, 0.4f);
    Line(*Child(root, "StoreNoticeHint", {0, 0.5f}), "Please look for Chilly Pops in your app store.", 0.32f);
    SceneObject* ok = Child(root, "StoreNoticeOk", {0, -1.05f});
    auto* img = ok->AddComponent<Image>();
    img->sprite = "Shared/ok";
    img->size = {1.5f, 1.5f};
    ok->AddComponent<Button>()->Bind(kObjectName, &StoreNotice::Okay);
    root.AddComponent<ClosesOnBack>()->button = ok;
}

void StoreNotice::Okay() {
    if (object().destroyed()) return;
    Log("Store notice closed");
    object().Destroy();
}

} // namespace cp
