#pragma once
// The parts the boxes for grown-ups are built of (the grown-up check, the language list, the
// store notice): over every canvas of the game and under the adverts, in the menu's ink.
#include <string>

#include "platform/Math.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace cp::box {

constexpr int kSortingOrder = 900;
constexpr Color kInk{0.29f, 0.21f, 0.32f, 1};

inline SceneObject* Child(SceneObject& parent, const std::string& name, Vec2 at) {
    SceneObject* o = parent.runtime().CreateObject(name, &parent);
    o->transform().SetLocalPosition({at.x, at.y, 0});
    return o;
}

inline Text* Label(SceneObject& o, const std::string& text, float fontSize, Vec2 size, bool bold = true) {
    auto* t = o.AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->size = size;
    t->color = kInk;
    t->bold = bold;
    return t;
}

// "<prefix>Dim" over the whole view, which takes every press beside the panel, so nothing under
// the box is reached; "<prefix>Panel", the box's sheet, at `at` with `size`.
inline void DimAndPanel(SceneObject& root, const std::string& prefix, Vec2 at, Vec2 size) {
    auto* dim = Child(root, prefix + "Dim", {0, 0})->AddComponent<Image>();
    dim->size = {17.8f, 10.1f};
    dim->color = {0.118f, 0.082f, 0.188f, 0.6f};
    auto* panel = Child(root, prefix + "Panel", at)->AddComponent<Image>();
    panel->sprite = "Shared/panel";
    panel->sliced = true;
    panel->size = size;
}

} // namespace cp::box
