#pragma once
// A name of this run of a test program for the scratch folders its tests make, unique among the
// programs running at once: the process id; under node (the browser build's tests) every program
// is process 42, so there six random letters and digits instead.
#include <string>

#ifdef __EMSCRIPTEN__
#include <random>
#else
#include <unistd.h>
#endif

namespace cp::test {

inline const std::string& RunName() {
    static const std::string name = [] {
#ifdef __EMSCRIPTEN__
        std::random_device random;
        std::string letters;
        for (int i = 0; i < 6; ++i) letters += "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
        return letters;
#else
        return std::to_string(::getpid());
#endif
    }();
    return name;
}

} // namespace cp::test
