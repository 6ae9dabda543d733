#pragma once
// The coroutine library under one name, cp::coro: the standard <coroutine> where the library has
// it, and the Coroutines TS header of older libc++ (13, as emscripten 3.1 ships it) where not. The
// compiler finds the promise types through either.
#if __has_include(<coroutine>)
#include <coroutine>
namespace cp::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace cp::coro
#else
#include <experimental/coroutine>
namespace cp::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace cp::coro
#endif
