#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>
#include "engine/content/content_build.h"

namespace engine {

/// Runs a ContentBuild behind the frames: on a few worker threads where the platform has them,
/// otherwise a piece at a time on the frame thread. Either way built pieces are handed over
/// only on the frame thread, in `collect` or `finish`, so nothing that runs in frames ever
/// sees another thread.
class BuildRunner {
public:
    /// Called with the index of each built piece, on the frame thread.
    using Deliver = std::function<void(size_t piece)>;

    /// `workers` threads (0: build on the frame thread, a piece per `collect`).
    BuildRunner(ContentBuild& build, unsigned workers);
    ~BuildRunner();
    BuildRunner(const BuildRunner&) = delete;
    BuildRunner& operator=(const BuildRunner&) = delete;

    /// Worker threads worth starting here: none where threads are missing (a browser build
    /// without them), otherwise a small pool that leaves a core for the frames.
    static unsigned default_workers();

    /// Hands over every piece finished so far; with no workers, builds a slice of the next
    /// piece first (a music loop takes many). Returns true once every piece has been handed over.
    bool collect(const Deliver& deliver);
    /// Builds (or waits for) the first `count` pieces and hands them over, with any others
    /// finished by then; the frame thread helps rather than idles.
    void finish_first(size_t count, const Deliver& deliver);
    /// Everything left, now.
    void finish(const Deliver& deliver) { finish_first(build_.size(), deliver); }
    bool done() const { return delivered_ == build_.size(); }
    size_t delivered() const { return delivered_; }

private:
    void work();
    /// Builds one piece not yet claimed by anyone; false when none is left.
    bool build_one();
    /// A slice of the piece the frame thread is building, claiming the next one if none.
    void build_slice();
    void hand_over_ready(const Deliver& deliver);

    ContentBuild& build_;
    std::unique_ptr<std::atomic<bool>[]> ready_;
    std::atomic<size_t> next_{0};
    std::vector<bool> handed_;  ///< frame thread only
    size_t first_open_ = 0;     ///< every piece before this one has been handed over
    size_t delivered_ = 0;
    std::optional<size_t> stepping_;  ///< the piece built slice by slice, frame thread only
    std::vector<std::thread> threads_;
};

}  // namespace engine
