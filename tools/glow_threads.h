// The glow on the tool's own threads: the exact glow as bands of rows of the
// array interface's region glow (kelrma/glow.h), which between them equal
// the classic Glow of the whole image bit for bit, and the fast glow
// (kelrma/glow_fft.h) with its transforms on the same threads.
#ifndef KELRMA_TOOL_GLOW_THREADS_H
#define KELRMA_TOOL_GLOW_THREADS_H

#include <kelrma/glow.h>
#include <kelrma/glow_fft.h>

#include "image.h"
#include "progress.h"

namespace kelrma_tool {

// The thread count for a --threads value: 0 means one per core.
int thread_count(int requested);

// Glows the image on `threads` threads, reporting to progress (one bar for
// all of them) with an estimate of the time left. One thread glows the image
// in place; more use a second image for the result. Every thread stops at
// its next row after a SIGINT. Returns the glowed image, or throws: status
// 130 for SIGINT; for memory the glow cannot get, the message of
// throw_glow_out_of_memory.
Image glow_on_threads(Image& source, kelrma::GlowParams const& params, int threads,
                      Progress& progress, std::string const& input);

// The fast glow (not bit-exact) in place, its transforms on `threads`
// threads; progress, Ctrl-C and failures as above.
Image glow_fast(Image& image, kelrma::GlowParams const& params, int threads, Progress& progress,
                std::string const& input);

// The message when the glow cannot get its working memory.
[[noreturn]] void throw_glow_out_of_memory(std::string const& input, int width, int height,
                                           float size);

// Runs every task given to it on up to `threads` threads, the calling one
// among them.
class ThreadExecutor {
public:
    explicit ThreadExecutor(int threads) : threads_(threads) {}
    int threads() const { return threads_; }

    // The executor as the array interface takes it; valid while this lives.
    kelrma::Executor executor() { return kelrma::Executor{&ThreadExecutor::run, this}; }

    static void run(void* self, int tasks, void (*task)(void* arg, int index), void* arg);

private:
    int threads_;
};

}  // namespace kelrma_tool

#endif
