/*
 * Finds scene objects and their components by name or by reference and applies one small change to
 * each. The calls by name go through Need and ComponentOf, which ask the runtime afresh every
 * time, so nothing found is kept between calls. A failed lookup ends in ReportOnce and a null
 * pointer, which each step tests before it acts. The set of used keys belongs to one SceneLookup,
 * so two components that miss the same object each write their own line.
 */
#include "game/presentation/SceneLookup.h"

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Component.h"
#include "platform/ParticleSystem.h"
#include "platform/PointerEvent.h"

namespace cp {

// Built only when a line is written, so the object's name is the one it has at that moment.
std::string SceneLookup::who() const {
    if (!owner_) return who_;
    if (classOnly_) return owner_->Class().name;
    return owner_->Class().name + " on \"" + owner_->name() + "\"";
}

SceneObject* SceneLookup::Need(const std::string& name) {
    SceneObject* o = Rt().Find(name);
    if (!o) ReportOnce(name, "no active object named \"" + name + "\"; the stage goes on without it");
    return o;
}

// insert gives true only for a key not yet in the set, so later calls with that key stay silent
// even if their text differs. Object names and field names share this set.
void SceneLookup::ReportOnce(const std::string& key, const std::string& line) {
    if (reported_.insert(key).second) LogWarning(who() + ": " + line);
}

bool SceneLookup::Over(const std::string& name, const PointerEvent& e) {
    SpriteRenderer* r = RendererOf(name);
    return r && e.Over(*r);
}

void SceneLookup::SetColor(const std::string& name, Color c) {
    if (SpriteRenderer* r = RendererOf(name)) r->color = c;
}

// Writes the material's colour, not the renderer's, and resets its tint to white.
void SceneLookup::SetMaterialAlpha(const std::string& name, float alpha) {
    if (SpriteRenderer* r = RendererOf(name)) r->material().color = {1, 1, 1, alpha};
}

void SceneLookup::SetSprite(const std::string& name, const std::string& sprite) {
    if (SpriteRenderer* r = RendererOf(name)) r->SetSprite(sprite);
}

void SceneLookup::PlayEffect(const std::string& name) {
    if (auto* p = ComponentOf<ParticleSystem>(name, "particle effect")) p->Play();
}

void SceneLookup::StopEffect(const std::string& name) {
    if (auto* p = ComponentOf<ParticleSystem>(name, "particle effect")) p->Stop();
}

void SceneLookup::PlaySound(const std::string& name) {
    if (auto* a = ComponentOf<AudioSource>(name, "audio source")) a->Play();
}

void SceneLookup::StopSound(const std::string& name) {
    if (auto* a = ComponentOf<AudioSource>(name, "audio source")) a->Stop();
}

void SceneLookup::EnableAnimator(const std::string& name, bool on) {
    if (auto* a = ComponentOf<Animator>(name, "animator")) a->SetEnabled(on);
}

void SceneLookup::EnableButton(const std::string& name, bool on) {
    if (auto* b = ComponentOf<Button>(name, "button")) b->SetEnabled(on);
}

void SceneLookup::Reparent(const std::string& name, const std::string& parentName) {
    SceneObject* o = Need(name);
    if (!o) return;
    if (parentName.empty()) {
        o->transform().SetParent(nullptr);
        return;
    }
    // With the new parent missing, the object stays under its old one.
    if (SceneObject* parent = Need(parentName)) o->transform().SetParent(&parent->transform());
}

// Works by reference because Need finds active objects only and could not bring a hidden one back.
void SceneLookup::SetActive(const ObjectRef& ref, bool on, const char* field) {
    if (SceneObject* o = ref.get()) o->SetActive(on);
    else ReportOnce(field, std::string(field) + " is not set");
}

void SceneLookup::SetButtonEnabled(const ObjectRef& ref, bool on, const char* field) {
    SceneObject* o = ref.get();
    if (!o) {
        ReportOnce(field, std::string(field) + " is not set");
        return;
    }
    // Only one button is switched: with both kinds on the object, the UI button keeps its state.
    if (auto* b = o->GetComponent<SpriteButton>()) b->SetEnabled(on);
    else if (auto* ui = o->GetComponent<Button>()) ui->SetEnabled(on);
    else ReportOnce(std::string(field) + " button", "\"" + o->name() + "\" (" + field + ") has no button");
}

void SceneLookup::SortWithContent(const std::string& name, int order) {
    SpriteRenderer* r = RendererOf(name);
    if (!r) return;
    // With order 5 the sprite gets 5 and its content 6. The sprite's own order is set even when
    // the content is missing.
    r->sortingOrder = order;
    Transform* child = r->transform().GetChild(0);
    auto* content = child ? child->object().GetComponent<SpriteRenderer>() : nullptr;
    if (content) content->sortingOrder = order + 1;
    else ReportOnce(name + " child", "\"" + name + "\" has no child 0 with a sprite renderer");
}

} // namespace cp
