#pragma once
// Whether this build can start threads. A page for the browser is built without them (it must run
// on any static host, which cannot give it the shared memory threads need): there, work that
// would go to a thread runs where it is asked for.
#include <future>
#include <type_traits>
#include <utility>

namespace cp::compat {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

// std::async(std::launch::async, f) where threads can be started; without them `f` runs here and
// now, and the future is ready at once (a deferred one would never say it is ready when asked).
template <class F> std::future<std::invoke_result_t<std::decay_t<F>>> RunAside(F&& f) {
    if constexpr (kThreads) {
        return std::async(std::launch::async, std::forward<F>(f));
    } else {
        std::packaged_task<std::invoke_result_t<std::decay_t<F>>()> task(std::forward<F>(f));
        auto result = task.get_future();
        task();
        return result;
    }
}

} // namespace cp::compat
