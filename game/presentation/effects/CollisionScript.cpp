/*
 * Logs both names when something enters the trigger, then destroys the entering object.
 */
#include "game/presentation/effects/CollisionScript.h"

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"

namespace cp {

const ClassInfo& CollisionScript::Info() {
    static const ClassInfo info = ClassBuilder<CollisionScript>("CollisionScript").build();
    return info;
}

void CollisionScript::OnTriggerEnter2D(BoxCollider2D& other) {
    Log("Trigger " + name());
    Log("Trigger " + other.name());
    // Destroys the whole object, not just its collider, so it comes after the name is read.
    other.object().Destroy();
}

} // namespace cp
