#pragma once
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>
#include "engine/scene/behaviour.h"
#include "engine/scene/fields.h"
#include "engine/scene/prefetch.h"

namespace engine {

/// One registered behaviour type: makes prototypes for content and clones them for spawns.
/// Clones come from a per-type pool of constructed objects and are copy-assigned from the
/// prototype, so vectors inside keep their capacity and steady spawning allocates nothing.
/// An empty pool grows by a quarter of what is alive, so a crowd that creeps upward does not
/// allocate at every new peak.
class BehaviourType {
public:
    virtual ~BehaviourType() = default;
    const std::string& name() const { return name_; }
    virtual std::unique_ptr<Behaviour> make_prototype() const = 0;
    virtual Behaviour* clone(const Behaviour& prototype) const = 0;
    virtual void release(Behaviour* b) const = 0;
    /// Fills the pool to at least `count` objects, each with room for every one of
    /// `prototypes` (all of this type), so spawning any of them allocates nothing.
    virtual void prepare(std::span<const Behaviour* const> prototypes, size_t count) const = 0;

    /// Names the template fields that the behaviour spawns in its start step (or in a routine
    /// it begins there, before the first wait). The content check follows them to find
    /// templates that would spawn themselves without end. Each must be a template field.
    BehaviourType& spawns_at_start(std::initializer_list<const char*> fields);
    const std::vector<std::string>& start_spawns() const { return start_spawns_; }
protected:
    explicit BehaviourType(std::string n) : name_(std::move(n)) {}
    static void bind(Behaviour& b, const BehaviourType* t) { b.type_ = t; }
private:
    std::string name_;
    std::vector<std::string> start_spawns_;
};

inline BehaviourType& BehaviourType::spawns_at_start(std::initializer_list<const char*> fields) {
    // A name that is not a template field would make the check silently miss a cycle.
    struct TemplateFields : Fields {
        std::vector<std::string> names;
        void field(const char*, bool&) override {}
        void field(const char*, int&) override {}
        void field(const char*, float&) override {}
        void field(const char*, std::string&) override {}
        void field(const char* n, TemplateRef&) override { names.emplace_back(n); }
        void field(const char*, ObjectRef&) override {}
        void field(const char*, SpriteRef&) override {}
        void field(const char* n, std::vector<TemplateRef>&) override { names.emplace_back(n); }
        void field(const char*, std::vector<ObjectRef>&) override {}
        void field(const char*, std::vector<SpriteRef>&) override {}
    } have;
    make_prototype()->fields(have);
    for (const char* f : fields) {
        bool found = false;
        for (auto& n : have.names) found = found || n == f;
        if (!found) throw std::logic_error(name_ + " has no template field " + f);
        start_spawns_.emplace_back(f);
    }
    return *this;
}

template <class T>
class BehaviourTypeOf final : public BehaviourType {
public:
    explicit BehaviourTypeOf(std::string n) : BehaviourType(std::move(n)) {}
    ~BehaviourTypeOf() override = default;
    std::unique_ptr<Behaviour> make_prototype() const override {
        auto p = std::make_unique<T>();
        bind(*p, this);
        return p;
    }
    Behaviour* clone(const Behaviour& prototype) const override {
        const T& proto = static_cast<const T&>(prototype);
        if (next_free_ == free_.size()) grow(proto);
        T* t = free_[next_free_++];
        // The pool goes round oldest first, so the next cell was last touched long ago; it is
        // asked for now, while this one is filled (spawns come in volleys).
        if (next_free_ < free_.size()) prefetch_soon(free_[next_free_]);
        *t = proto;
        bind(*t, this);
        return t;
    }
    void release(Behaviour* b) const override {
        // It has room for twice what was made, so it is full only once at least as many as
        // were made have been handed out from its front: the rest move up, seldom.
        if (free_.size() == free_.capacity()) {
            free_.erase(free_.begin(), free_.begin() + std::ptrdiff_t(next_free_));
            next_free_ = 0;
        }
        free_.push_back(static_cast<T*>(b));
    }
    void prepare(std::span<const Behaviour* const> prototypes, size_t count) const override {
        if (prototypes.empty()) return;
        const T& first = static_cast<const T&>(*prototypes[0]);
        if (made_ < count) add_block(first, count - made_);
        // Assigning each prototype in turn leaves every list at the largest capacity asked.
        for (size_t k = next_free_; k < free_.size(); ++k)
            for (const Behaviour* p : prototypes) *free_[k] = static_cast<const T&>(*p);
    }
private:
    void grow(const T& proto) const { add_block(proto, std::max<size_t>(8, made_ / 4)); }
    /// Objects of a type are made in blocks, side by side in memory, so a frame that walks
    /// thousands of them does not also walk thousands of scattered pages. Each begins on a
    /// cache line: a step that reads only the fields declared first reads one line.
    struct alignas(64) Cell { T t; };
    void add_block(const T& proto, size_t n) const {
        blocks_.push_back(std::make_unique<Cell[]>(n));
        made_ += n;
        free_.erase(free_.begin(), free_.begin() + std::ptrdiff_t(next_free_));
        next_free_ = 0;
        free_.reserve(2 * made_);  // room for every one of them to come back, and see release
        Cell* block = blocks_.back().get();
        for (size_t i = 0; i < n; ++i) {
            block[i].t = proto;
            free_.push_back(&block[i].t);
        }
    }
    mutable std::vector<std::unique_ptr<Cell[]>> blocks_;
    /// Free objects from next_free_ on, handed out oldest first: in a crowd that goes in the
    /// order it came (bullets), objects made one after another then sit one after another in
    /// memory, and the update walk reads the pool in order instead of all over it.
    mutable std::vector<T*> free_;
    mutable size_t next_free_ = 0;
    mutable size_t made_ = 0;
};

/// All behaviour types by name. The game registers its types in one explicit function.
class BehaviourRegistry {
public:
    template <class T> BehaviourType& add(const std::string& name) {
        types_.push_back(std::make_unique<BehaviourTypeOf<T>>(name));
        return *types_.back();
    }
    const BehaviourType* find(const std::string& name) const {
        for (auto& t : types_) if (t->name() == name) return t.get();
        return nullptr;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (auto& t : types_) n.push_back(t->name());
        return n;
    }
private:
    std::vector<std::unique_ptr<BehaviourType>> types_;
};

}  // namespace engine
