// Not part of any program: loaded with LD_PRELOAD into a program under test, it makes fsync of one
// file block for ever, as a sync on a hung network folder does, once a trigger file exists. The
// program's own code runs unchanged; only the system call never returns.
//   QUARVEL_STALL_SYNC_NAME     text that the path of the file to stall contains
//   QUARVEL_STALL_SYNC_TRIGGER  path of a file whose existence arms the stall
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace {

bool stalls(int fd) {
    const char* name = std::getenv("QUARVEL_STALL_SYNC_NAME");
    const char* trigger = std::getenv("QUARVEL_STALL_SYNC_TRIGGER");
    if (!name || !trigger || ::access(trigger, F_OK) != 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return std::strstr(target, name) != nullptr;
}

} // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (stalls(fd))
        for (;;)
            ::pause();
    return real(fd);
}
