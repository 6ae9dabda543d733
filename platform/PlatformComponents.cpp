/*
 * Hands the class description of each built-in component to the shared ClassRegistry, in one call.
 * A further platform component needs its own Add line here, since nothing in this function finds
 * classes by itself.
 */
#include "platform/PlatformComponents.h"

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/BackKey.h"
#include "platform/ParticleSystem.h"
#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "platform/SpriteButton.h"
#include "platform/Ui.h"

namespace cp {

void RegisterPlatformComponents() {
    auto& r = ClassRegistry::Get();
    r.Add(SpriteRenderer::Info());
    r.Add(Camera::Info());
    r.Add(Canvas::Info());
    r.Add(Image::Info());
    r.Add(Text::Info());
    r.Add(Button::Info());
    r.Add(SpriteButton::Info());
    r.Add(BoxCollider2D::Info());
    r.Add(AudioSource::Info());
    r.Add(Animator::Info());
    r.Add(ParticleSystem::Info());
    r.Add(ClosesOnBack::Info());
}

} // namespace cp
