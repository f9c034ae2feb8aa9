#include "engine/content/build_runner.h"
#include <algorithm>

namespace engine {

BuildRunner::BuildRunner(ContentBuild& build, unsigned workers)
    : build_(build), ready_(std::make_unique<std::atomic<bool>[]>(std::max<size_t>(build.size(), 1))),
      handed_(build.size(), false) {
    for (size_t i = 0; i < build.size(); ++i) ready_[i].store(false, std::memory_order_relaxed);
    for (unsigned w = 0; w < workers; ++w) threads_.emplace_back([this] { work(); });
}

BuildRunner::~BuildRunner() {
    // Workers stop after their current piece: claim everything that is left.
    next_.store(build_.size());
    for (std::thread& t : threads_) t.join();
}

unsigned BuildRunner::default_workers() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 0;
#else
    unsigned cores = std::thread::hardware_concurrency();
    if (cores <= 1) return 0;
    return std::min(4u, cores - 1);
#endif
}

bool BuildRunner::build_one() {
    // A piece the frame thread has begun comes first: nobody else will finish it.
    if (stepping_) {
        while (!build_.build_step(*stepping_)) {}
        ready_[*stepping_].store(true, std::memory_order_release);
        stepping_.reset();
        return true;
    }
    size_t i = next_.fetch_add(1);
    if (i >= build_.size()) return false;
    build_.build(i);
    ready_[i].store(true, std::memory_order_release);
    return true;
}

void BuildRunner::build_slice() {
    if (!stepping_) {
        size_t i = next_.fetch_add(1);
        if (i >= build_.size()) return;
        stepping_ = i;
    }
    if (!build_.build_step(*stepping_)) return;
    ready_[*stepping_].store(true, std::memory_order_release);
    stepping_.reset();
}

void BuildRunner::work() {
    while (build_one()) {}
}

void BuildRunner::hand_over_ready(const Deliver& deliver) {
    // Any finished piece goes at once: a long one (music) must not hold back the art after it.
    size_t claimed = std::min(next_.load(), build_.size());
    for (size_t i = first_open_; i < claimed; ++i) {
        if (handed_[i] || !ready_[i].load(std::memory_order_acquire)) continue;
        handed_[i] = true;
        ++delivered_;
        deliver(i);
    }
    while (first_open_ < build_.size() && handed_[first_open_]) ++first_open_;
}

bool BuildRunner::collect(const Deliver& deliver) {
    if (threads_.empty()) build_slice();
    hand_over_ready(deliver);
    return done();
}

void BuildRunner::finish_first(size_t count, const Deliver& deliver) {
    count = std::min(count, build_.size());
    while (first_open_ < count) {
        hand_over_ready(deliver);
        if (first_open_ >= count) break;
        // Help only with the wanted pieces: a long one taken up now would hold up the wait.
        if (next_.load() >= count || !build_one()) std::this_thread::yield();
    }
    hand_over_ready(deliver);
}

}  // namespace engine
