#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Behaviour;

/// An object's behaviours in order. Content gives an object one or two, so those sit inside
/// the object itself: the update walk reaches its first behaviour without another memory
/// read. More than that spill to a list on the heap, which the slot then keeps for reuse.
class BehaviourList {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Behaviour* const* data() const { return size_ <= kInline ? inline_ : spill_->data(); }
    Behaviour* operator[](size_t i) const { return data()[i]; }
    Behaviour* const* begin() const { return data(); }
    Behaviour* const* end() const { return data() + size_; }

    void push_back(Behaviour* b) {
        if (size_ < kInline) { inline_[size_++] = b; return; }
        if (!spill_) spill_ = std::make_unique<std::vector<Behaviour*>>();
        if (size_ == kInline) spill_->assign(inline_, inline_ + kInline);
        spill_->push_back(b);
        ++size_;
    }
    void clear() {
        if (spill_) spill_->clear();
        size_ = 0;
    }

private:
    static constexpr uint32_t kInline = 2;
    uint32_t size_ = 0;
    Behaviour* inline_[kInline] = {};
    std::unique_ptr<std::vector<Behaviour*>> spill_;
};

}  // namespace engine
