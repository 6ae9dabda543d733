// icon_png IN.svg OUT.png SIZE: rasterises the app icon to a square PNG at build time, with the
// same SVG loader the game uses, so the installed bitmap icon always matches the scalable one.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s IN.svg OUT.png SIZE\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[3]);
    SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
    SDL_Surface* icon = in && size > 0 ? IMG_LoadSizedSVG_RW(in, size, size) : nullptr;
    if (in) SDL_RWclose(in);
    if (!icon) {
        std::fprintf(stderr, "icon_png: cannot read %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    const int rc = IMG_SavePNG(icon, argv[2]);
    if (rc != 0) std::fprintf(stderr, "icon_png: cannot write %s: %s\n", argv[2], IMG_GetError());
    SDL_FreeSurface(icon);
    return rc == 0 ? 0 : 1;
}
