#include "du/RefCounted.h"

namespace du {

RefCounted::~RefCounted() = default;

void RefCounted::Release(RefCounted* object) {
    if (object->RemoveReference() != 0) return;
    object->AddReference();
    if (!object->ZeroReferenceCountHook()) return;  // the hook kept the object alive
    if (object->RemoveReference() == 0) delete object;
}

}  // namespace du
