#pragma once
#include <functional>

namespace cp {
// The whole program: reads the command line, picks a back end, starts the first scene.
// `registerMore` makes extra component classes known (test builds of the runner).
int RunApp(int argc, char** argv, const std::function<void()>& registerMore = {});
} // namespace cp
