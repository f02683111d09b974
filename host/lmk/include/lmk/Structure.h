#pragma once
// The host's product structure: a tree of component nodes, each with the
// viewable sources (drawings) it shows.

#include "du/RefCounted.h"
#include "du/Symbol.h"
#include "lmk/Export.h"

#include <vector>

namespace lmk {

class ComponentNode;

class LMK_API ViewableSource : public du::RefCounted {
public:
    ViewableSource(const du::Symbol& name, const du::Symbol& displayName) : Name(name), DisplayName(displayName) {}
    const du::Symbol& GetName() const { return Name; }
    const du::Symbol& GetDisplayName() const { return DisplayName; }

private:
    du::Symbol Name;
    du::Symbol DisplayName;
};

using ViewableSourcePtr = du::RefPtr<ViewableSource>;

class LMK_API DrawingSource : public ViewableSource {
public:
    using ViewableSource::ViewableSource;
    ComponentNode* GetOwner() const { return Owner; }

    // Makes a drawing source owned by `owner` (not referenced: the node holds
    // its sources). `flags` is reserved and must be 0.
    static bool Create(du::RefPtr<DrawingSource>& source, ComponentNode* owner, const du::Symbol& name,
                       const du::Symbol& displayName, int flags);

private:
    ComponentNode* Owner = nullptr;
};

using DrawingSourcePtr = du::RefPtr<DrawingSource>;

class LMK_API ComponentNode : public du::RefCounted {
public:
    explicit ComponentNode(const du::Symbol& name) : Name(name) {}
    const du::Symbol& GetName() const { return Name; }
    void AddViewableSource(const ViewableSourcePtr& source) { Sources.push_back(source); }
    const std::vector<ViewableSourcePtr>& GetViewableSources() const { return Sources; }

private:
    du::Symbol Name;
    std::vector<ViewableSourcePtr> Sources;
};

using ComponentNodePtr = du::RefPtr<ComponentNode>;

class LMK_API Structure : public du::RefCounted {
public:
    void SetFromViewable(bool fromViewable) { FromViewable = fromViewable; }
    bool IsFromViewable() const { return FromViewable; }
    // `parent` 0 makes a node without a parent.
    bool CreateComponentNode(const du::Symbol& name, ComponentNode* parent, ComponentNodePtr& node);
    void SetRoot(const ComponentNodePtr& node) { Root = node; }
    const ComponentNodePtr& GetRoot() const { return Root; }

private:
    bool FromViewable = false;
    ComponentNodePtr Root;
};

using StructurePtr = du::RefPtr<Structure>;

}  // namespace lmk
