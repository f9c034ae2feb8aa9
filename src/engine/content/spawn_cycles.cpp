/*
 * Treats templates as nodes of a directed graph, with an edge for each template reference held in
 * a behaviour's start-spawn fields, and searches that graph for loops. A field visitor gathers the
 * edges of one prefab, and each edge keeps the JSON pointer of its field so an error can name the
 * exact place. The search runs breadth-first from each template not yet reported, then marks every
 * template that shares a loop with it. Ids are 1-based: template t sits at db.templates[t - 1].
 */
#include "engine/content/spawn_cycles.h"
#include <algorithm>
#include <deque>
#include <string>
#include "engine/content/json_file.h"

namespace engine {

namespace {

/// One start-time spawn: template `from` spawns template `to`, from the field at `pointer`.
struct Edge {
    uint32_t to;
    std::string pointer;
};

/// Collects the template references of the named fields.
class StartSpawns final : public Fields {
public:
    StartSpawns(const std::vector<std::string>& names, std::string base, std::vector<Edge>& out)
        : names_(names), base_(std::move(base)), out_(out) {}
    void field(const char*, bool&) override {}
    void field(const char*, int&) override {}
    void field(const char*, float&) override {}
    void field(const char*, std::string&) override {}
    void field(const char*, ObjectRef&) override {}
    void field(const char*, SpriteRef&) override {}
    void field(const char*, std::vector<ObjectRef>&) override {}
    void field(const char*, std::vector<SpriteRef>&) override {}
    void field(const char* n, TemplateRef& v) override {
        if (wanted(n) && v) out_.push_back({v.id, base_ + "/" + json_pointer_segment(n)});
    }
    // The pointer uses the slot's index in the list, so an empty slot is skipped without
    // renumbering: slots {3, none, 5} give ".../0" and ".../2".
    void field(const char* n, std::vector<TemplateRef>& v) override {
        if (!wanted(n)) return;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i]) out_.push_back({v[i].id, base_ + "/" + json_pointer_segment(n) + "/" + std::to_string(i)});
    }
private:
    bool wanted(const char* n) const { return std::find(names_.begin(), names_.end(), n) != names_.end(); }
    // Held by reference, like out_, so both must outlive the visitor.
    const std::vector<std::string>& names_;
    std::string base_;
    std::vector<Edge>& out_;
};

/// JSON pointers of a prefab's nodes: nodes come in file order, each after its parent.
std::vector<std::string> node_pointers(const Prefab& p) {
    std::vector<std::string> ptr(p.nodes.size());
    std::vector<int> children(p.nodes.size(), 0);
    for (size_t i = 0; i < p.nodes.size(); ++i) {
        int parent = p.nodes[i].parent;
        // Relies on the parent's pointer being complete already. The counter numbers siblings, so
        // a root's third child gets "/children/2"; a root keeps the empty pointer.
        if (parent >= 0) ptr[i] = ptr[size_t(parent)] + "/children/" + std::to_string(children[size_t(parent)]++);
    }
    return ptr;
}

std::vector<Edge> start_spawns_of(const Prefab& p) {
    std::vector<Edge> edges;
    std::vector<std::string> ptr = node_pointers(p);
    for (size_t i = 0; i < p.nodes.size(); ++i)
        for (auto& b : p.nodes[i].behaviours) {
            const auto& names = b->type().start_spawns();
            if (names.empty()) continue;
            StartSpawns visit(names, ptr[i] + "/behaviours/" + json_pointer_segment(b->type().name()), edges);
            b->fields(visit);
        }
    return edges;
}

}  // namespace

std::vector<uint32_t> templates_spawned_at_start(const Prefab& p) {
    std::vector<uint32_t> ids;
    for (const Edge& e : start_spawns_of(p)) ids.push_back(e.to);
    return ids;
}

std::vector<ContentError> find_spawn_cycles(const ContentDb& db) {
    size_t n = db.templates.size();
    // Slot 0 stays unused. Once filled, these lists must not change, because the search below
    // keeps pointers to their edges.
    std::vector<std::vector<Edge>> out(n + 1);
    std::vector<std::vector<uint32_t>> in(n + 1);
    for (uint32_t t = 1; t <= n; ++t) {
        out[t] = start_spawns_of(*db.templates[t - 1]);
        // Ids outside 1..n get no reverse edge but remain in out, so the search has to check the
        // range again.
        for (auto& e : out[t]) if (e.to >= 1 && e.to <= n) in[e.to].push_back(t);
    }
    std::vector<ContentError> errors;
    std::vector<bool> reported(n + 1, false);
    for (uint32_t t = 1; t <= n; ++t) {
        if (reported[t]) continue;
        // Breadth-first from t, remembering how each template was reached and the first edge back.
        std::vector<uint32_t> via(n + 1, 0);
        std::vector<const Edge*> by(n + 1, nullptr);
        std::deque<uint32_t> queue{t};
        const Edge* closing = nullptr;
        uint32_t last = 0;
        while (!queue.empty()) {
            uint32_t u = queue.front();
            queue.pop_front();
            for (auto& e : out[u]) {
                if (e.to == t) {
                    // The first edge back comes from a template nearest to t, which makes the
                    // reported cycle a shortest one. The search still runs on, since the marking
                    // below needs via for everything reachable.
                    if (!closing) { closing = &e; last = u; }
                    continue;
                }
                if (e.to < 1 || e.to > n || via[e.to]) continue;
                via[e.to] = u;
                by[e.to] = &e;
                queue.push_back(e.to);
            }
        }
        if (!closing) continue;
        std::vector<uint32_t> path{t};
        // Walks back from the closing template. For 1 -> 2 -> 3 -> 1, last is 3 and path becomes
        // {1, 3, 2}, then {1, 2, 3} after the reversal. If t spawns itself, last is t and path
        // stays {t}.
        for (uint32_t u = last; u != t; u = via[u]) path.push_back(u);
        std::reverse(path.begin() + 1, path.end());
        // The field where t spawns the next template of the cycle.
        const Edge* first = path.size() > 1 ? by[path[1]] : closing;
        std::string chain;
        for (uint32_t u : path) chain += "@" + db.templates[u - 1]->name + " -> ";
        chain += "@" + db.templates[t - 1]->name;
        errors.emplace_back(db.templates[t - 1]->file, first->pointer,
                            "spawns itself at start without end: " + chain);
        // Everything on a cycle with t is the same problem: reached from t and reaching t.
        std::vector<bool> back(n + 1, false);
        std::deque<uint32_t> q{t};
        back[t] = true;
        while (!q.empty()) {
            uint32_t u = q.front();
            q.pop_front();
            for (uint32_t p : in[u]) if (!back[p]) { back[p] = true; q.push_back(p); }
        }
        reported[t] = true;
        // via[t] is still 0, hence the separate mark for t above. With 1 -> 2 -> 1 and 1 -> 3 ->
        // 1, one error covers all three.
        for (uint32_t u = 1; u <= n; ++u) if (back[u] && via[u]) reported[u] = true;
    }
    return errors;
}

}  // namespace engine
