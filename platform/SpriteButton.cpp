/*
 * Turns a press and a release into a click: pressed_ remembers a press that began here, and the
 * release runs the binding only if that press still stands.
 */
#include "platform/SpriteButton.h"

#include "platform/ClassBuilder.h"
#include "platform/Physics2D.h"

namespace cp {

const ClassInfo& SpriteButton::Info() {
    static const ClassInfo info = ClassBuilder<SpriteButton>("SpriteButton")
                                      .field("onClick", &SpriteButton::onClick)
                                      .contentField("ownClickSound", &SpriteButton::ownClickSound)
                                      .build();
    return info;
}

void SpriteButton::OnPointerDown(const PointerEvent&) { pressed_ = true; }

void SpriteButton::OnPointerUp(const PointerEvent& e) {
    // Released over itself: its own collider is the top one under the pointer.
    const bool click = pressed_ && e.collider && &e.collider->object() == &object();
    // Cleared before Click, so the binding runs with the press already over; a release elsewhere
    // clears it too.
    pressed_ = false;
    if (click) Click();
}

void SpriteButton::Click() { RunClickBinding(onClick, object()); }

} // namespace cp
