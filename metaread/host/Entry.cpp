#include "host/Entry.h"

#include "host/Components.h"

void LMDllInit() {}
void LMDllTerminate() {}

bool LMDllCreateComponent(const du::Symbol& kind, const du::Symbol& role, const du::Symbol& format,
                          du::RefCountedPtr& component) {
    if (kind != "loader" || format != "cgm") return false;
    du::RefCounted* made;
    if (role == "drawing")
        made = static_cast<du::RefCounted*>(new cgm::FileParser());
    else if (role == "structure")
        made = static_cast<du::RefCounted*>(new cgm::StructureGenerator());
    else
        return false;
    component = made;
    return true;
}
