#include "game/presentation/TweenHelper.h"

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {
namespace {
TweenSpec MakeRequest(TweenKind kind, TweenSpace space, Vec3 to, float timeOrSpeed, bool bySpeed, float delay, Ease ease,
               LoopType loop = LoopType::None) {
    TweenSpec s;
    s.kind = kind;
    s.space = space;
    s.to = to;
    s.axes = kind == TweenKind::Rotate ? kAxisZ : kAxisX | kAxisY;
    (bySpeed ? s.speed : s.time) = timeOrSpeed;
    s.bySpeed = bySpeed;
    s.delay = delay;
    s.ease = ease;
    s.loop = loop;
    return s;
}
} // namespace

SceneObject* TweenHelper::Target(const std::string& name, const char* operation) const {
    SceneObject* o = Find(name);
    if (!o) LogWarning(std::string(operation) + ": no active object named \"" + name + "\"; nothing done");
    return o;
}

void TweenHelper::Start(const std::string& name, const char* operation, TweenSpec request, const std::string& complete, SceneObject* obj) {
    SceneObject* o = Target(name, operation);
    if (!o) return;
    request.callback = complete;
    request.callbackObject = obj;
    Rt().tweens().Start(*o, std::move(request));
}

void TweenHelper::Moves(const std::string& name, float x, float y, float time, float delay, EasingEffect e, const std::string& cb, SceneObject* obj) {
    Start(name, "Moves", MakeRequest(TweenKind::Move, TweenSpace::Local, {x, y, 0}, time, false, delay, e), cb, obj);
}
void TweenHelper::MovesSpeed(const std::string& name, float x, float y, float speed, float delay, EasingEffect e, const std::string& cb, SceneObject* obj) {
    Start(name, "MovesSpeed", MakeRequest(TweenKind::Move, TweenSpace::World, {x, y, 0}, speed, true, delay, e), cb, obj);
}
void TweenHelper::MovesLoop(const std::string& name, float x, float y, float time, float delay, EasingEffect e, loopEffect l, const std::string& cb, SceneObject* obj) {
    Start(name, "MovesLoop", MakeRequest(TweenKind::Move, TweenSpace::World, {x, y, 0}, time, false, delay, e, l), cb, obj);
}
void TweenHelper::Rotations(const std::string& name, float z, float time, float delay, EasingEffect e, const std::string& cb, SceneObject* obj) {
    Start(name, "Rotations", MakeRequest(TweenKind::Rotate, TweenSpace::World, {0, 0, z}, time, false, delay, e), cb, obj);
}
void TweenHelper::RotationsSpeed(const std::string& name, float z, float speed, float delay, EasingEffect e, const std::string& cb, SceneObject* obj) {
    Start(name, "RotationsSpeed", MakeRequest(TweenKind::Rotate, TweenSpace::Local, {0, 0, z}, speed, true, delay, e), cb, obj);
}
void TweenHelper::RotationsLoop(const std::string& name, float z, float speed, float delay, EasingEffect e, loopEffect l, const std::string& cb, SceneObject* obj) {
    Start(name, "RotationsLoop", MakeRequest(TweenKind::Rotate, TweenSpace::Local, {0, 0, z}, speed, true, delay, e, l), cb, obj);
}
void TweenHelper::Scales(const std::string& name, float x, float y, float time, float delay, EasingEffect e, const std::string& cb, SceneObject* obj) {
    Start(name, "Scales", MakeRequest(TweenKind::Scale, TweenSpace::Local, {x, y, 0}, time, false, delay, e), cb, obj);
}
void TweenHelper::ScalesSpeed(const std::string& name, float x, float y, float speed, float delay, EasingEffect e, const std::string& cb, SceneObject* obj) {
    Start(name, "ScalesSpeed", MakeRequest(TweenKind::Scale, TweenSpace::Local, {x, y, 0}, speed, true, delay, e), cb, obj);
}
void TweenHelper::ScalesLoop(const std::string& name, float x, float y, float time, float delay, EasingEffect e, loopEffect l, const std::string& cb, SceneObject* obj) {
    Start(name, "ScalesLoop", MakeRequest(TweenKind::Scale, TweenSpace::Local, {x, y, 0}, time, false, delay, e, l), cb, obj);
}
void TweenHelper::FadeSlow(const std::string& name, float alpha, float time, float delay, EasingEffect e, const std::string& cb, SceneObject* obj) {
    TweenSpec s = MakeRequest(TweenKind::Color, TweenSpace::Local, {}, time, false, delay, e);
    s.toColor = {1, 1, 1, alpha};
    s.alphaOnly = true;
    Start(name, "FadeSlow", std::move(s), cb, obj);
}
void TweenHelper::ClrSlow(const std::string& name, float r, float g, float b, float a, float time, float delay, EasingEffect e, const std::string& cb, SceneObject* obj) {
    TweenSpec s = MakeRequest(TweenKind::Color, TweenSpace::Local, {}, time, false, delay, e);
    s.toColor = {r, g, b, a};
    Start(name, "ClrSlow", std::move(s), cb, obj);
}

void TweenHelper::LocalPosition(const std::string& name, float x, float y) {
    if (auto* o = Target(name, "LocalPosition")) o->transform().SetLocalPosition({x, y, 0});
}
void TweenHelper::LocalRotation(const std::string& name, float x, float y, float z) {
    if (auto* o = Target(name, "LocalRotation")) o->transform().SetLocalEulerAngles({x, y, z});
}
void TweenHelper::EulerAngleRotation(const std::string& name, float x, float y, float z) {
    if (auto* o = Target(name, "EulerAngleRotation")) o->transform().SetEulerAngles({x, y, z});
}
void TweenHelper::LocalScale(const std::string& name, float x, float y) {
    if (auto* o = Target(name, "LocalScale")) o->transform().SetLocalScale({x, y, 0});
}

namespace {
SpriteRenderer* Renderer(SceneObject* o, const char* op) {
    if (!o) return nullptr;
    auto* r = o->GetComponent<SpriteRenderer>();
    if (!r) LogWarning(std::string(op) + ": \"" + o->name() + "\" has no sprite renderer; nothing done");
    return r;
}
} // namespace

void TweenHelper::Clr(const std::string& name, float a) {
    if (auto* r = Renderer(Target(name, "Clr"), "Clr")) r->color = {1, 1, 1, a};
}
void TweenHelper::ClrRendrer(const std::string& name, float a) {
    if (auto* r = Renderer(Target(name, "ClrRendrer"), "ClrRendrer")) r->color = {1, 1, 1, a};
}
void TweenHelper::ClrRendrerMaterial(const std::string& name, float a) {
    if (auto* r = Renderer(Target(name, "ClrRendrerMaterial"), "ClrRendrerMaterial")) r->material().color = {1, 1, 1, a};
}
void TweenHelper::ClrIngredients(const std::string& name, float c1, float c2, float c3, float a) {
    if (auto* r = Renderer(Target(name, "ClrIngredients"), "ClrIngredients")) r->color = {c1 / 255, c2 / 255, c3 / 255, a / 255};
}
void TweenHelper::SortingOrders(const std::string& name, int order) {
    if (auto* r = Renderer(Target(name, "SortingOrders"), "SortingOrders")) r->sortingOrder = order;
}

} // namespace cp
