/*
 * Builds a hidden go-home box under its own object and opens or closes it on the back key. Start
 * calls Build, which leaves the box in box_, and Update turns the key's held state into single
 * presses. Open makes the box modal for the pointer, and Close lifts that again. HomeButton sets
 * leaving_ before it loads the main menu, and from then on back presses and both buttons are
 * ignored here.
 */
#include "game/flow/HomePopUp.h"

#include "game/flow/Scenes.h"
#include "platform/AudioSource.h"
#include "platform/BackKey.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/PointerRouter.h"
#include "platform/Runtime.h"
#include "platform/Ui.h"

namespace cp {
namespace {
// Above every canvas a scene has, so the box and its dim lie over everything.
constexpr int kBoxSortingOrder = 1000;
const Color kInk{0.29f, 0.21f, 0.32f, 1};

// Makes a child object with one image and returns it, so the caller can add a button or change the
// image. The position is relative to the parent: a button at y -1.45 on the panel at y 0.2 lies at
// -1.25 from the box's centre.
SceneObject* AddImage(Runtime& rt, const char* name, SceneObject* parent, Vec2 at, Vec2 size, const std::string& sprite,
                      Color color = {1, 1, 1, 1}) {
    SceneObject* o = rt.CreateObject(name, parent);
    o->transform().SetLocalPosition({at.x, at.y, 0});
    auto* img = o->AddComponent<Image>();
    img->sprite = sprite;
    img->size = size;
    img->color = color;
    return o;
}
} // namespace

const ClassInfo& HomePopUp::Info() {
    static const ClassInfo info = ClassBuilder<HomePopUp>("HomePopUp")
                                      .contentField("buttonClickSound", &HomePopUp::buttonClickSound)
                                      .method("HomeButton", &HomePopUp::HomeButton)
                                      .method("StayButton", &HomePopUp::StayButton)
                                      .build();
    return info;
}

void HomePopUp::Start() {
    Build();
    // Replaces the cautious default with the real state: a key that is up now can give a press in
    // the very next Update.
    backWasHeld_ = Rt().input().BackHeld();
}

void HomePopUp::Build() {
    Runtime& rt = Rt();
    SceneObject* box = rt.CreateObject(kBox, &object());
    auto* canvas = box->AddComponent<Canvas>();
    canvas->sortingOrder = kBoxSortingOrder;
    box->AddComponent<AudioSource>();
    // The dim reaches past the widest letterbox, so no press slips by it.
    AddImage(rt, "HomeBoxDim", box, {0, 0}, {40, 20}, "", {0.118f, 0.082f, 0.188f, 0.48f});
    SceneObject* panel = AddImage(rt, "HomeBoxPanel", box, {0, 0.2f}, {7.2f, 5.2f}, "Shared/panel");
    panel->GetComponent<Image>()->sliced = true;
    SceneObject* icon = AddImage(rt, "HomeBoxIcon", panel, {0, 1.1f}, {1.9f, 1.9f}, "Shared/home");
    icon->GetComponent<Image>()->raycastTarget = false;
    SceneObject* question = rt.CreateObject("HomeBoxQuestion", panel);
    question->transform().SetLocalPosition({0, -0.2f, 0});
    auto* text = question->AddComponent<Text>();
    text->text = "Go home?";
    text->fontSize = 0.42f;
    text->size = {6, 0.6f};
    text->color = kInk;
    SceneObject* home = AddImage(rt, kHome, panel, {-1.45f, -1.45f}, {1.5f, 1.5f}, "Shared/yes");
    // HomeButton lives on this component's object, not on the box, so the binding takes that
    // object's name.
    home->AddComponent<Button>()->Bind(object().name(), &HomePopUp::HomeButton);
    SceneObject* stay = AddImage(rt, kStay, panel, {1.45f, -1.45f}, {1.5f, 1.5f}, "Shared/no");
    stay->AddComponent<Button>()->Bind(object().name(), &HomePopUp::StayButton);
    // On top of everything the stage shows: the back key closes it as Stay does, before any box
    // under it (a rating prompt that came up meanwhile).
    box->AddComponent<ClosesOnBack>()->button = stay;
    MarkOwnClickSound(*box); // Home and Stay click by themselves
    box->SetActive(false);
    box_ = box;
}

// A box that no longer exists counts as closed.
bool HomePopUp::IsOpen() const {
    SceneObject* box = box_.get();
    return box && box->activeSelf();
}

void HomePopUp::Update() {
    const bool back = Rt().input().BackHeld();
    // A press is the frame in which the key goes from up to down. Held for three frames it gives
    // true, false, false, so one long hold acts once.
    const bool pressed = back && !backWasHeld_;
    // Stored before the early return below, or a later frame would compare with an outdated state.
    backWasHeld_ = back;
    if (!pressed || leaving_) return;
    if (IsOpen()) Close();
    else Open();
}

void HomePopUp::Open() {
    SceneObject* box = box_.get();
    if (!box || box->activeSelf()) return;
    Log("Home box opened");
    box->SetActive(true);
    Rt().pointer().SetModal(box);
}

void HomePopUp::Close() {
    SceneObject* box = box_.get();
    if (!box) return;
    box->SetActive(false);
    // Without this the pointer would stay tied to the hidden box and the stage would get no
    // presses.
    Rt().pointer().SetModal(nullptr);
}

void HomePopUp::HomeButton() {
    if (leaving_) return;
    PlayClick();
    // Set before the load, so further presses while this object still lives cannot ask for the
    // scene again.
    leaving_ = true;
    Log("Home box: home");
    LoadScene(Scene::MainMenu);
}

void HomePopUp::StayButton() {
    // Once Home is chosen, Stay no longer closes the box: it remains up and modal until the scene
    // goes.
    if (leaving_) return;
    PlayClick();
    Close();
}

void HomePopUp::PlayClick() {
    SceneObject* box = box_.get();
    // With the box or its audio source gone, the click is skipped and the button still does its
    // work.
    if (auto* source = box ? box->GetComponent<AudioSource>() : nullptr) source->PlayOneShot(buttonClickSound);
}

} // namespace cp
