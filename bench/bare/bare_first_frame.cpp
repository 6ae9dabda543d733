// The yardstick for start-up: a bare SDL2 program that opens a window, presents one cleared
// frame, says so on standard output and exits (CHILLY_BARE_HOLD_MS: after so many milliseconds). Nothing of the game is linked in. It takes SDL's
// default renderer (on a machine without a graphics driver: OpenGL drawn on the CPU); with
// --software SDL's software renderer as SDL_CreateRenderer picks it (a texture framebuffer or the
// window's surface); with --surface the fastest software way there is: a software renderer made
// straight on the window's surface in plain memory (SDL_GetWindowSurface, SDL_CreateSoftwareRenderer), the
// surface shown with SDL_UpdateWindowSurface.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool software = argc > 1 && std::strcmp(argv[1], "--software") == 0;
    const bool surface = argc > 1 && std::strcmp(argv[1], "--surface") == 0;
    // The window's surface in plain memory, not a texture of a hardware renderer behind it.
    if (software || surface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 723,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Surface* target = surface && w ? SDL_GetWindowSurface(w) : nullptr;
    SDL_Renderer* r = !w                ? nullptr
                      : surface         ? (target ? SDL_CreateSoftwareRenderer(target) : nullptr)
                                        : SDL_CreateRenderer(w, -1, software ? SDL_RENDERER_SOFTWARE : 0);
    if (!r) {
        std::fprintf(stderr, "bare: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    if (surface && SDL_UpdateWindowSurface(w) != 0) {
        std::fprintf(stderr, "bare: %s\n", SDL_GetError());
        return 1;
    }
    std::puts("first frame presented");
    std::fflush(stdout);
    // CHILLY_BARE_HOLD_MS: the window stays that long (a memory benchmark reads its peak meanwhile).
    if (const char* hold = std::getenv("CHILLY_BARE_HOLD_MS")) SDL_Delay(static_cast<Uint32>(std::atoi(hold)));
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
