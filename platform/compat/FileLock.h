#pragma once
// An exclusive lock on an open file, without waiting: flock where the system has it. A page's
// files live in the page's own memory (copied to the browser's store after each write), so no
// other copy of the game can write them at the same time: there the lock is always granted.
#ifndef __EMSCRIPTEN__
#include <sys/file.h>
#endif

namespace cp::compat {

// 0 when the lock is held, -1 with errno set (EWOULDBLOCK: another holder has it).
inline int TryLockExclusive(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return 0;
#else
    return ::flock(fd, LOCK_EX | LOCK_NB);
#endif
}

} // namespace cp::compat
