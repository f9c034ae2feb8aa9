#pragma once
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/routine/routine.h"

namespace engine {

class BehaviourType;

/// Base of the game's behaviours. The engine calls start once before the first update,
/// update every frame while the object is active, the trigger callbacks from the contact
/// phase and the pointer callbacks for drags that began on the object's collider.
class Behaviour {
public:
    virtual ~Behaviour() = default;
    virtual void fields(Fields&) {}
    virtual void operations(Operations&) {}

    virtual void start() {}
    virtual void update() {}
    virtual void on_trigger_begin(GameObject& /*other*/) {}
    virtual void on_trigger_stay(GameObject& /*other*/) {}
    virtual void on_trigger_end(GameObject& /*other*/) {}
    /// Pointer drags: a press on the own collider begins one; a drag step every frame while
    /// held (also the first), one release when lifted.
    virtual bool wants_pointer() const { return false; }
    virtual void on_drag() {}
    virtual void on_release() {}

    /// The scene object this behaviour sits on.
    GameObject& object() const;
    Handle handle() const { return owner_; }
    const BehaviourType& type() const { return *type_; }

    /// Begins a timed routine owned by this object (ends with it).
    void begin(Routine r);

private:
    friend class World;
    friend class BehaviourType;
    Handle owner_{};
    const BehaviourType* type_ = nullptr;
};

}  // namespace engine

namespace engine {
template <class T> T* Ref<T>::get() const {
    GameObject* o = ObjectRef::get();
    return o ? o->template get<T>() : nullptr;
}
template <class C> C* CompRef<C>::get() const {
    GameObject* o = ObjectRef::get();
    return o ? o->template component<C>() : nullptr;
}
}  // namespace engine
