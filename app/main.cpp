#include "app/App.h"
#include "backend/sdl/LargeBlocks.h"

int main(int argc, char** argv) {
    cp::sdl::UseLargeBlockPages(); // before SDL allocates anything
    return cp::RunApp(argc, argv);
}
