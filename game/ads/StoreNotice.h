#pragma once
// Tells the grown-up, in plain words, that the store could not be opened here (nothing on this
// device takes the store's link, nor its web page): a small box with one line and OK, over the
// running scene. OK or the back key closes it, and the game goes on where it was.
#include "platform/Component.h"

namespace cp {

class StoreNotice : public Component {
    CP_COMPONENT(StoreNotice)
public:
    static constexpr const char* kObjectName = "StoreNotice";
    static constexpr const char* kLine = "The store could not be opened on this device.";
    // Puts the box over the running scene (one at a time).
    static void Show();
    void Okay();

private:
    void Build();
};

} // namespace cp
