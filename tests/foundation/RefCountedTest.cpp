// The smart pointers' release protocol: an object whose count falls to zero
// is asked through ZeroReferenceCountHook before it is destroyed.

#include "du/RefCounted.h"

#include <gtest/gtest.h>

#include <functional>

namespace foundtest {
namespace {

class Guarded : public du::RefCounted {
public:
    ~Guarded() override { ++*Destroyed; }
    bool ZeroReferenceCountHook() override {
        ++HookCalls;
        CountInHook = GetReferenceCount();
        return Hook ? Hook(*this) : true;
    }

    int* Destroyed = nullptr;
    int HookCalls = 0;
    int CountInHook = -1;
    std::function<bool(Guarded&)> Hook;
};

TEST(ReleaseProtocol, HookDecidesAtZero) {
    const struct {
        const char* Name;
        std::function<bool(Guarded&)> Hook;
        bool Destroyed;
        int CountAfter;  // when it lives on
    } cases[] = {
        {"hook agrees", nullptr, true, 0},
        {"hook refuses", [](Guarded&) { return false; }, false, 1},
        {"hook keeps a reference and agrees",
         [](Guarded& g) {
             g.AddReference();
             return true;
         },
         false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int destroyed = 0;
        auto* object = new Guarded;
        object->Destroyed = &destroyed;
        object->Hook = c.Hook;
        {
            du::RefPtr<Guarded> first(object);
            du::RefPtr<Guarded> second = first;
            EXPECT_EQ(object->GetReferenceCount(), 2);
            second.Reset();
            EXPECT_EQ(object->HookCalls, 0);  // not at zero yet
        }
        EXPECT_EQ(destroyed, c.Destroyed ? 1 : 0);
        if (c.Destroyed) continue;
        EXPECT_EQ(object->HookCalls, 1);
        EXPECT_EQ(object->CountInHook, 1);  // the holder put one back while asking
        EXPECT_EQ(object->GetReferenceCount(), c.CountAfter);
        // Whoever kept it alive releases it later; now the hook agrees.
        object->Hook = nullptr;
        du::RefCounted::Release(object);
        EXPECT_EQ(destroyed, 1);
    }
}

TEST(ReleaseProtocol, AssignmentReleasesThePreviousObject) {
    int destroyedA = 0, destroyedB = 0;
    auto* a = new Guarded;
    a->Destroyed = &destroyedA;
    auto* b = new Guarded;
    b->Destroyed = &destroyedB;
    du::RefPtr<Guarded> p(a);
    du::RefPtr<Guarded>& same = p;
    p = same;  // self-assignment keeps the object
    EXPECT_EQ(destroyedA, 0);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    p = b;
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(b->GetReferenceCount(), 1);
    du::RefPtr<Guarded> moved(std::move(p));
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_EQ(b->GetReferenceCount(), 1);
    moved.Reset();
    EXPECT_EQ(destroyedB, 1);
}

}  // namespace
}  // namespace foundtest
