#pragma once
// The game's scenes in the order they are played, by build index: the one place that knows it.
// Controllers load scenes by these names, never by number.

namespace cp {

enum class Scene : int {
    MainMenu = 0,
    Selection = 1,
    Milking = 2,
    Mixing = 3,
    Filling = 4,
    Freezer = 5,
    Packing = 6,
    TruckLoading = 7,
    Final = 8,
};

// The scene a stage's Next button leads to (the final scene goes home).
constexpr Scene SceneAfter(Scene s) { return s == Scene::Final ? Scene::MainMenu : static_cast<Scene>(static_cast<int>(s) + 1); }

// Asks for the scene: it replaces the running one at the end of this frame, or in a window once
// its pictures are made (see platform/SceneChange.h).
void LoadScene(Scene s);

} // namespace cp
