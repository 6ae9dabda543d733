#pragma once
// The back key goes to what is on top. An open full-screen advert closes first; else the top
// open thing that closes on back (a panel, a box, the grown-ups' sum: an object carrying
// ClosesOnBack) closes as a press on its close button would. The key is then taken: nothing of
// the scene sees it until it is let go, so no box opens behind another. Only when nothing is on
// top do the scene's components read the key (the exit and go-home boxes, leaving a screen).
#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace cp {

class Runtime;

// On the root of something that the back key closes. `button` is its close button (a UI button
// or the object's own): the back key clicks it, with the look and tick of a press.
class ClosesOnBack : public Component {
    CP_COMPONENT(ClosesOnBack)
public:
    ObjectRef button;
};

// Runs once a frame, before the components' updates: hands a new press of the back key to
// what is on top.
void RouteBackKey(Runtime& rt);

// The open thing the back key would close now (nullptr: none), top first by canvas order.
ClosesOnBack* TopClosesOnBack(Runtime& rt);

} // namespace cp
