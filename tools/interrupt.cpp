#include "interrupt.h"

#include <atomic>
#include <csignal>

#include "errors.h"

namespace kelrma_tool {

namespace {

// Read from the render threads as well, so an atomic rather than a volatile
// sig_atomic_t; lock-free atomics are safe to store from a signal handler.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT flag must be lock-free");

extern "C" void on_sigint(int) { g_interrupted.store(true); }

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

}  // namespace kelrma_tool
