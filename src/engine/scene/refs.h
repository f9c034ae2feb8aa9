#pragma once
#include <cstdint>
#include "engine/render/art.h"
#include "engine/scene/handle.h"

namespace engine {

class GameObject;

/// Reference to a scene object. In a loaded template it holds the index of a node of the
/// same template (`local`); cloning remaps it to the clone's object.
struct ObjectRef {
    Handle handle{};
    int32_t local = -1;
    /// The object, or null once it is removed (or if never set).
    GameObject* get() const;
    explicit operator bool() const { return get() != nullptr; }
    GameObject* operator->() const { return get(); }
    void set(const GameObject* o);
    void reset() { handle = {}; local = -1; }
};

/// Reference to the behaviour T on a scene object.
template <class T>
struct Ref : ObjectRef {
    T* get() const;
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    void set(const GameObject* o) { ObjectRef::set(o); }
};

/// Reference to the component C on a scene object (a label, an audio source, ...).
template <class C>
struct CompRef : ObjectRef {
    C* get() const;
    explicit operator bool() const { return get() != nullptr; }
    C* operator->() const { return get(); }
};

/// Reference to a template (a prefab loaded from content); 0 = empty slot.
struct TemplateRef {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TemplateRef&) const = default;
};

/// A sprite chosen by a designer; 0 = none.
struct SpriteRef {
    ArtId id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace engine
