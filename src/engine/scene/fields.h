#pragma once
#include <string>
#include <vector>
#include "engine/scene/refs.h"

namespace engine {

/// Visitor over a behaviour's designer fields. Each behaviour lists its fields once in
/// `fields(Fields&)`; the content loader, the validator and cloning all use that list.
class Fields {
public:
    virtual ~Fields() = default;
    virtual void field(const char* name, bool& v) = 0;
    virtual void field(const char* name, int& v) = 0;
    virtual void field(const char* name, float& v) = 0;
    virtual void field(const char* name, std::string& v) = 0;
    virtual void field(const char* name, TemplateRef& v) = 0;
    virtual void field(const char* name, ObjectRef& v) = 0;
    virtual void field(const char* name, SpriteRef& v) = 0;
    virtual void field(const char* name, std::vector<TemplateRef>& v) = 0;
    virtual void field(const char* name, std::vector<ObjectRef>& v) = 0;
    virtual void field(const char* name, std::vector<SpriteRef>& v) = 0;

    template <class T> void operator()(const char* name, T& v) { field(name, v); }
    template <class T> void operator()(const char* name, Ref<T>& v) { field(name, static_cast<ObjectRef&>(v)); }
    template <class C> void operator()(const char* name, CompRef<C>& v) { field(name, static_cast<ObjectRef&>(v)); }
};

/// Visits only the object references (cloning remaps them); everything else is ignored.
class ObjectRefVisitor : public Fields {
public:
    void field(const char*, bool&) override {}
    void field(const char*, int&) override {}
    void field(const char*, float&) override {}
    void field(const char*, std::string&) override {}
    void field(const char*, TemplateRef&) override {}
    void field(const char*, SpriteRef&) override {}
    void field(const char*, std::vector<TemplateRef>&) override {}
    void field(const char*, std::vector<SpriteRef>&) override {}
    void field(const char* name, ObjectRef& v) override { visit(name, v); }
    void field(const char* name, std::vector<ObjectRef>& v) override { for (auto& r : v) visit(name, r); }
    virtual void visit(const char* name, ObjectRef& r) = 0;
};

/// Visitor over a behaviour's operations, the names that buttons bind to.
class Operations {
public:
    /// Calls the operation named `want` if it exists (call mode).
    explicit Operations(std::string_view want) : want_(want) {}
    /// Collects the names (list mode).
    Operations() = default;
    template <class F> void operator()(const char* name, F&& f) {
        if (listing()) { names.emplace_back(name); return; }
        if (!found && want_ == name) { found = true; f(); }
    }
    bool listing() const { return want_.empty(); }
    bool found = false;
    std::vector<std::string> names;
private:
    std::string_view want_;
};

}  // namespace engine
