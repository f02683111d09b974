#pragma once
// Intrusive reference counting with the host's release protocol: when a
// holder's release brings the count to zero, the object is asked through
// ZeroReferenceCountHook whether it may go; only then is it destroyed.

#include "lmkutils/Export.h"

namespace du {

class LMKUTILS_API RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted();

    int AddReference() { return ++References; }
    int RemoveReference() { return --References; }
    int GetReferenceCount() const { return References; }

    // Answers whether an object whose count fell to zero may be destroyed.
    // The holder has put one reference back while it asks.
    virtual bool ZeroReferenceCountHook() { return true; }

    // The release protocol, used by every smart pointer.
    static void Release(RefCounted* object);

private:
    int References = 0;
};

// One reference to a T (a RefCounted) held for as long as the pointer holds it.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : Ptr(p) {
        if (Ptr) Ptr->AddReference();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.Ptr) {}
    RefPtr(RefPtr&& o) noexcept : Ptr(o.Ptr) { o.Ptr = nullptr; }
    ~RefPtr() { Reset(); }

    RefPtr& operator=(const RefPtr& o) {
        Assign(o.Ptr);
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept {
        if (this != &o) {
            Reset();
            Ptr = o.Ptr;
            o.Ptr = nullptr;
        }
        return *this;
    }
    RefPtr& operator=(T* p) {
        Assign(p);
        return *this;
    }

    void Assign(T* p) {
        if (p) p->AddReference();
        T* old = Ptr;
        Ptr = p;
        if (old) RefCounted::Release(old);
    }
    void Reset() {
        T* old = Ptr;
        Ptr = nullptr;
        if (old) RefCounted::Release(old);
    }

    T* Get() const { return Ptr; }
    T* operator->() const { return Ptr; }
    T& operator*() const { return *Ptr; }
    explicit operator bool() const { return Ptr != nullptr; }
    bool IsEmpty() const { return Ptr == nullptr; }

private:
    T* Ptr = nullptr;
};

using RefCountedPtr = RefPtr<RefCounted>;

}  // namespace du
