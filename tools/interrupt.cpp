#include "interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "errors.h"

namespace kelrma_tool {

namespace {

// Read from the render threads as well, so an atomic rather than a volatile
// sig_atomic_t; lock-free atomics are safe to store from a signal handler.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT flag must be lock-free");

// The temporary output file being written, for the handler to remove. The
// name is copied in before the flag is raised and the flag dropped before the
// name changes, so the handler never reads a half-written name.
char g_temp_path[4096];
std::atomic<bool> g_temp_set{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the temp-file flag must be lock-free");

extern "C" void on_sigint(int) {
    // The first Ctrl-C asks the work to stop at its next poll; a second one
    // means the user will not wait for that: leave at once, with only
    // async-signal-safe calls.
    if (g_interrupted.exchange(true)) {
        if (g_temp_set.load()) unlink(g_temp_path);
        static char const message[] = "kelrma: interrupted, no output written\n";
        ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
        (void)ignored;
        _exit(kExitInterrupted);
    }
}

}  // namespace

void install_interrupt_handler() {
    struct sigaction action {};
    action.sa_handler = on_sigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

bool interrupted() { return g_interrupted.load(); }

void throw_if_interrupted() {
    if (interrupted()) throw ToolError("interrupted", kExitInterrupted);
}

void TempFileGuard::set(std::string const& path) {
    if (path.size() >= sizeof g_temp_path) return;  // mkstemp names are short; never happens
    std::memcpy(g_temp_path, path.c_str(), path.size() + 1);
    g_temp_set.store(true);
}

TempFileGuard::~TempFileGuard() { g_temp_set.store(false); }

}  // namespace kelrma_tool
