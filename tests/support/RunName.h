#pragma once
// A name of this run of a test program, for the scratch folders its tests make: the process id,
// and a random part, since under node (the browser build's tests) every program is process 42 and
// tests run side by side would share folders named by the id alone.
#include <random>
#include <string>

#include <unistd.h>

namespace cp::test {

inline const std::string& RunName() {
    static const std::string name = [] {
        std::random_device random;
        return std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000000u);
    }();
    return name;
}

} // namespace cp::test
