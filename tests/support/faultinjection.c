// A fault injector, preloaded into a test (LD_PRELOAD): while armed, it counts the
// file-system calls that change files under one folder, and makes the Nth of them
// fail (only that one, or that one and every later one) with the errno given, as a
// full or failing disk would. The test arms it through rumika_faults_arm(), which
// it finds with dlsym, around one operation of the program.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static char g_prefix[4096];
static size_t g_prefixLength;
static int g_armed;
static long g_nth;
static long g_seen;
static long g_failed;
static int g_errno;
static int g_persistent;
static const char *g_firstFailed = "";
static unsigned char g_watched[65536]; // descriptors under the folder: see opened()

void rumika_faults_arm(const char *folder, long nth, int error, int persistent)
{
    snprintf(g_prefix, sizeof g_prefix, "%s", folder);
    g_prefixLength = strlen(g_prefix);
    g_nth = nth;
    g_errno = error;
    g_persistent = persistent;
    g_seen = 0;
    g_failed = 0;
    g_firstFailed = "";
    g_armed = 1;
}

// Disarms and returns how many calls it saw while armed.
long rumika_faults_disarm(void)
{
    g_armed = 0;
    return g_seen;
}

long rumika_faults_failed(void)
{
    return g_failed;
}

// The name of the first call made to fail ("write", "fsync", ...), "" when none.
const char *rumika_faults_first_failed(void)
{
    return g_firstFailed;
}

static int underFolder(const char *path)
{
    return path && g_prefixLength && strncmp(path, g_prefix, g_prefixLength) == 0;
}

static int watched(int fd)
{
    return fd >= 0 && fd < (int)sizeof g_watched && g_watched[fd];
}

// Counts one call; true when this one is to fail.
static int failCall(const char *call)
{
    if (!g_armed)
        return 0;
    ++g_seen;
    if (g_seen == g_nth || (g_persistent && g_seen > g_nth)) {
        if (!g_failed)
            g_firstFailed = call;
        ++g_failed;
        return 1;
    }
    return 0;
}
#define failNow() failCall(__func__)

// The libc function this one stands in front of.
#define REAL(name)                                                                                           \
    static __typeof__(name) *real_##name;                                                                    \
    if (!real_##name)                                                                                        \
    *(void **)&real_##name = dlsym(RTLD_NEXT, #name)

// Whether an open is one that writes a file (O_TMPFILE holds O_DIRECTORY's bit,
// so a folder opened to be synced is told apart from an unnamed new file).
static int writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT)) || (flags & O_TMPFILE) == O_TMPFILE;
}

// A watched descriptor is a file opened to be written (WatchedFile: its writes,
// syncs and close count) or a folder opened to sync the names it holds
// (WatchedFolder: its sync counts).
enum { WatchedFile = 1, WatchedFolder = 2 };

static int opened(int fd, const char *path, int flags)
{
    if (fd >= 0 && fd < (int)sizeof g_watched) {
        g_watched[fd] = 0;
        if (underFolder(path) && writes(flags))
            g_watched[fd] = WatchedFile;
        else if (underFolder(path) && (flags & O_DIRECTORY))
            g_watched[fd] = WatchedFolder;
    }
    return fd;
}

static int writesUnder(const char *path, int flags)
{
    return underFolder(path) && writes(flags);
}

int open(const char *path, int flags, ...)
{
    REAL(open);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (writesUnder(path, flags) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return opened(real_open(path, flags, mode), path, flags);
}

int open64(const char *path, int flags, ...)
{
    REAL(open64);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (writesUnder(path, flags) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return opened(real_open64(path, flags, mode), path, flags);
}

int openat(int dir, const char *path, int flags, ...)
{
    REAL(openat);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (writesUnder(path, flags) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return opened(real_openat(dir, path, flags, mode), path, flags);
}

int openat64(int dir, const char *path, int flags, ...)
{
    REAL(openat64);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (writesUnder(path, flags) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return opened(real_openat64(dir, path, flags, mode), path, flags);
}

ssize_t write(int fd, const void *buffer, size_t count)
{
    REAL(write);
    if (watched(fd) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return real_write(fd, buffer, count);
}

int fsync(int fd)
{
    REAL(fsync);
    if (watched(fd) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return real_fsync(fd);
}

int fdatasync(int fd)
{
    REAL(fdatasync);
    if (watched(fd) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return real_fdatasync(fd);
}

int close(int fd)
{
    REAL(close);
    const int fail = watched(fd) == WatchedFile && failNow();
    if (fd >= 0 && fd < (int)sizeof g_watched)
        g_watched[fd] = 0;
    const int result = real_close(fd);
    if (fail) {
        // The descriptor is gone all the same, as with a real close that fails.
        errno = g_errno;
        return -1;
    }
    return result;
}

int rename(const char *from, const char *to)
{
    REAL(rename);
    if ((underFolder(from) || underFolder(to)) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return real_rename(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    REAL(renameat);
    if ((underFolder(from) || underFolder(to)) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return real_renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    REAL(renameat2);
    if ((underFolder(from) || underFolder(to)) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return real_renameat2(fromDir, from, toDir, to, flags);
}

int link(const char *from, const char *to)
{
    REAL(link);
    if (underFolder(to) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return real_link(from, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    REAL(linkat);
    if (underFolder(to) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return real_linkat(fromDir, from, toDir, to, flags);
}

int unlink(const char *path)
{
    REAL(unlink);
    if (underFolder(path) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return real_unlink(path);
}

int unlinkat(int dir, const char *path, int flags)
{
    REAL(unlinkat);
    if (underFolder(path) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return real_unlinkat(dir, path, flags);
}

int mkdir(const char *path, mode_t mode)
{
    REAL(mkdir);
    if (underFolder(path) && failNow()) {
        errno = g_errno;
        return -1;
    }
    return real_mkdir(path, mode);
}
