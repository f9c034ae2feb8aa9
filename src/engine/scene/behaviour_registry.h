#pragma once
#include <memory>
#include <string>
#include <vector>
#include "engine/scene/behaviour.h"

namespace engine {

/// One registered behaviour type: makes prototypes for content and clones them for spawns.
/// Clones come from a per-type pool of constructed objects and are copy-assigned from the
/// prototype, so vectors inside keep their capacity and steady spawning allocates nothing.
class BehaviourType {
public:
    virtual ~BehaviourType() = default;
    const std::string& name() const { return name_; }
    virtual std::unique_ptr<Behaviour> make_prototype() const = 0;
    virtual Behaviour* clone(const Behaviour& prototype) const = 0;
    virtual void release(Behaviour* b) const = 0;
protected:
    explicit BehaviourType(std::string n) : name_(std::move(n)) {}
    static void bind(Behaviour& b, const BehaviourType* t) { b.type_ = t; }
private:
    std::string name_;
};

template <class T>
class BehaviourTypeOf final : public BehaviourType {
public:
    explicit BehaviourTypeOf(std::string n) : BehaviourType(std::move(n)) {}
    ~BehaviourTypeOf() override { for (T* t : free_) delete t; }
    std::unique_ptr<Behaviour> make_prototype() const override {
        auto p = std::make_unique<T>();
        bind(*p, this);
        return p;
    }
    Behaviour* clone(const Behaviour& prototype) const override {
        const T& proto = static_cast<const T&>(prototype);
        T* t;
        if (!free_.empty()) { t = free_.back(); free_.pop_back(); *t = proto; }
        else t = new T(proto);
        bind(*t, this);
        return t;
    }
    void release(Behaviour* b) const override { free_.push_back(static_cast<T*>(b)); }
private:
    mutable std::vector<T*> free_;
};

/// All behaviour types by name. The game registers its types in one explicit function.
class BehaviourRegistry {
public:
    template <class T> void add(const std::string& name) {
        types_.push_back(std::make_unique<BehaviourTypeOf<T>>(name));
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
