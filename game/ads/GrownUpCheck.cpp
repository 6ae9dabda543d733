#include "game/ads/GrownUpCheck.h"

#include <random>

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "platform/Random.h"

namespace cp {
namespace {
constexpr int kSortingOrder = 900; // over every canvas of the game, under the adverts
constexpr Color kInk{0.29f, 0.21f, 0.32f, 1};
const char* const kAnswerNames[] = {"GrownUpRight", "GrownUpWrong1", "GrownUpWrong2"};

SceneObject* Child(SceneObject& parent, const std::string& name, Vec2 at) {
    SceneObject* o = parent.runtime().CreateObject(name, &parent);
    o->transform().SetLocalPosition({at.x, at.y, 0});
    return o;
}

void Label(SceneObject& o, const std::string& text, float fontSize, Vec2 size) {
    auto* t = o.AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->size = size;
    t->color = kInk;
}
} // namespace

const ClassInfo& GrownUpCheck::Info() {
    static const ClassInfo info = ClassBuilder<GrownUpCheck>("GrownUpCheck")
                                      .method("Pick", &GrownUpCheck::Pick)
                                      .method("Cancel", &GrownUpCheck::Cancel)
                                      .build();
    return info;
}

GrownUpCheck* GrownUpCheck::Current() {
    SceneObject* o = Rt().Find(kObjectName);
    return o ? o->GetComponent<GrownUpCheck>() : nullptr;
}

GrownUpCheck* GrownUpCheck::Ask(std::function<void()> onPass, const std::string& what) {
    if (GrownUpCheck* old = Current()) old->Close();
    Runtime& rt = Rt();
    SceneObject* root = rt.CreateObject(kObjectName);
    root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
    auto* check = root->AddComponent<GrownUpCheck>();
    check->onPass_ = std::move(onPass);
    check->what_ = what;
    // Sums a small child cannot do yet; the wrong answers are close to the right one.
    std::minstd_rand gen(static_cast<unsigned>(rt.time() * 1000) + 7919u);
    check->first = UniformInt(gen, 6, 9);
    check->second = UniformInt(gen, 5, 9);
    const int sum = check->first + check->second;
    check->right = UniformInt(gen, 0, 2);
    const int offsets[] = {-2, -1, 1, 2, 3};
    const int w1 = offsets[UniformInt(gen, 0, 4)];
    int w2 = offsets[UniformInt(gen, 0, 4)];
    if (w2 == w1) w2 = w1 == 3 ? -2 : w1 + 1;
    int wrong[] = {sum + w1, sum + w2};
    for (int i = 0, k = 0; i < 3; ++i) check->choices[static_cast<std::size_t>(i)] = i == check->right ? sum : wrong[k++];
    check->Build();
    Log("Grown-up check before " + what);
    return check;
}

void GrownUpCheck::Build() {
    SceneObject& root = object();
    auto* dim = Child(root, "GrownUpDim", {0, 0})->AddComponent<Image>();
    dim->size = {17.8f, 10.1f};
    dim->color = {0.118f, 0.082f, 0.188f, 0.6f};
    auto* panel = Child(root, "GrownUpPanel", {0, 0.1f})->AddComponent<Image>();
    panel->sprite = "Shared/panel";
    panel->sliced = true;
    panel->size = {10.4f, 7.4f};
    Label(*Child(root, "GrownUpAsk", {0, 2.7f}), "For grown-ups: tap the answer", 0.42f, {9.4f, 0.6f});
    Label(*Child(root, "GrownUpSum", {0, 1.35f}),
          std::to_string(first) + " + " + std::to_string(second) + " = ?", 1.4f, {9, 1.8f});
    // The answers, left to right in `choices` order; the right one carries its own name so that a
    // play-through can find it.
    int wrongSeen = 0;
    for (int i = 0; i < 3; ++i) {
        const char* name = i == right ? kAnswerNames[0] : kAnswerNames[1 + wrongSeen++];
        SceneObject* b = Child(root, name, {-3.0f + 3.0f * static_cast<float>(i), -1.45f});
        auto* img = b->AddComponent<Image>();
        img->size = {2.4f, 2.0f};
        img->color = {1.0f, 0.86f, 0.55f, 1};
        b->AddComponent<Button>()->Bind(kObjectName, &GrownUpCheck::Pick, i);
        auto* digits = Child(*b, std::string(name) + "Digits", {0, 0});
        Label(*digits, std::to_string(choices[static_cast<std::size_t>(i)]), 1.2f, {2.4f, 1.6f});
        digits->GetComponent<Text>()->color = kInk;
    }
    SceneObject* close = Child(root, "GrownUpClose", {4.6f, 3.2f});
    auto* img = close->AddComponent<Image>();
    img->sprite = "Shared/no";
    img->size = {1.3f, 1.3f};
    close->AddComponent<Button>()->Bind(kObjectName, &GrownUpCheck::Cancel);
}

void GrownUpCheck::Pick(int choice) {
    if (object().destroyed()) return;
    auto pass = std::move(onPass_);
    const bool ok = choice == right;
    Close();
    if (!ok) {
        Log("Grown-up check not passed: no " + what_);
        return;
    }
    Log("Grown-up check passed: " + what_);
    if (pass) pass();
}

void GrownUpCheck::Cancel() {
    if (object().destroyed()) return;
    Log("Grown-up check closed: no " + what_);
    Close();
}

void GrownUpCheck::Close() {
    onPass_ = nullptr;
    object().Destroy();
}

} // namespace cp
