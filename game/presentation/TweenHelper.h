#pragma once
// The game's one-line interface to tweening: every operation names a scene object, finds the
// active object of that name and starts a tween on it (a short form of StartTween with a
// TweenSpec, platform/Tween.h), or sets one property at once. A missing or inactive object is
// named once (for each operation) and the operation does nothing.
#include <string>

#include "game/presentation/SceneLookup.h"
#include "platform/Easing.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"

namespace cp {

using EasingEffect = Ease;
using loopEffect = LoopType;

class TweenHelper {
public:
    // Tweens, each a one-line form of StartTween. `CompleteFunc`, named by member
    // (&Milking::textB), is called on every component of `Obj` that has it when the tween ends;
    // none by default.
    void Moves(const std::string& name, float PosX, float PosY, float time, float delay, EasingEffect ease,
               Callback CompleteFunc = {}, SceneObject* Obj = nullptr);
    void MovesSpeed(const std::string& name, float PosX, float PosY, float speed, float delay, EasingEffect ease,
                    Callback CompleteFunc = {}, SceneObject* Obj = nullptr);
    void MovesLoop(const std::string& name, float PosX, float PosY, float time, float delay, EasingEffect ease,
                   loopEffect loop, Callback CompleteFunc = {}, SceneObject* Obj = nullptr);
    void Rotations(const std::string& name, float RotationZ, float time, float delay, EasingEffect ease,
                   Callback CompleteFunc = {}, SceneObject* Obj = nullptr);
    void RotationsSpeed(const std::string& name, float RotationZ, float speed, float delay, EasingEffect ease,
                        Callback CompleteFunc = {}, SceneObject* Obj = nullptr);
    void RotationsLoop(const std::string& name, float RotationZ, float speed, float delay, EasingEffect ease,
                       loopEffect loop, Callback CompleteFunc = {}, SceneObject* Obj = nullptr);
    void Scales(const std::string& name, float PosX, float PosY, float time, float delay, EasingEffect ease,
                Callback CompleteFunc = {}, SceneObject* Obj = nullptr);
    void ScalesSpeed(const std::string& name, float PosX, float PosY, float speed, float delay, EasingEffect ease,
                     Callback CompleteFunc = {}, SceneObject* Obj = nullptr);
    void ScalesLoop(const std::string& name, float PosX, float PosY, float time, float delay, EasingEffect ease,
                    loopEffect loop, Callback CompleteFunc = {}, SceneObject* Obj = nullptr);
    void FadeSlow(const std::string& Name, float Alpha, float time, float delay, EasingEffect ease,
                  Callback CompleteFunc = {}, SceneObject* Obj = nullptr);
    void ClrSlow(const std::string& Name, float r, float g, float b, float a, float time, float delay, EasingEffect ease,
                 Callback CompleteFunc = {}, SceneObject* Obj = nullptr);

    // Immediate operations.
    void LocalPosition(const std::string& Name, float XPos, float YPos);
    void LocalRotation(const std::string& Name, float XRot, float YRot, float ZRot);
    void EulerAngleRotation(const std::string& Name, float XRot, float YRot, float ZRot);
    void LocalScale(const std::string& Name, float XScale, float YScale);
    void Clr(const std::string& Name, float Oppacity);
    void ClrRendrer(const std::string& Name, float Oppacity);
    void ClrRendrerMaterial(const std::string& Name, float Oppacity);
    void ClrIngredients(const std::string& Name, float Clr1, float Clr2, float Clr3, float Oppacity);
    void SortingOrders(const std::string& Name, int OrderLayer);

private:
    SceneObject* Target(const std::string& name, const char* operation);
    void Start(const std::string& name, const TweenSpec& tween, const char* operation);
    SpriteRenderer* Renderer(SceneObject* o, const char* operation);

    SceneLookup lookup_{"TweenHelper"};
};

} // namespace cp
