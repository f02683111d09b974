// LMDllCreateComponent: which kind, role and format give which component.

#include "host/Components.h"
#include "host/Entry.h"

#include <gtest/gtest.h>

namespace foundtest {
namespace {

// Calls LMDllCreateComponent with a table of names and checks both its bool result and the pointer
// it is given to fill. Each table row starts with that pointer holding a Previous object, whose
// destructor sets a flag, so a replaced pointer can be told from one left alone. Made names the
// class a row should give, and Nothing means the call must return false.
enum class Made { Nothing, DrawingLoader, StructureGenerator };

// Stands in for whatever the host's pointer held before the call.
class Previous : public du::RefCounted {
public:
    explicit Previous(bool* destroyed) : Destroyed(destroyed) {}
    ~Previous() override { *Destroyed = true; }
    bool* Destroyed;
};

TEST(CreateComponent, TableOfKindsRolesAndFormats) {
    const struct {
        const char* Kind;
        const char* Role;
        const char* Format;
        Made Expected;
    } cases[] = {
        {"loader", "drawing", "cgm", Made::DrawingLoader}, {"loader", "structure", "cgm", Made::StructureGenerator},
        {"loader", "drawing", "CGM", Made::Nothing},       {"loader", "structure", "Cgm", Made::Nothing},
        {"Loader", "drawing", "cgm", Made::Nothing},       {"loader", "Drawing", "cgm", Made::Nothing},
        {"loader", "properties", "cgm", Made::Nothing},    {"loader", "", "cgm", Made::Nothing},
        {"writer", "drawing", "cgm", Made::Nothing},       {"loader", "drawing", "cgm.gz", Made::Nothing},
        {"loader", "drawing", "", Made::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + "/" + c.Role + "/" + c.Format);
        // Declared before component, because locals are destroyed in reverse order: in the Nothing
        // rows the Previous object dies with component and still writes to this flag.
        bool previousDestroyed = false;
        auto* previous = new Previous(&previousDestroyed);
        du::RefCountedPtr component(previous);
        bool ok = LMDllCreateComponent(du::Symbol(c.Kind), du::Symbol(c.Role), du::Symbol(c.Format), component);
        EXPECT_EQ(ok, c.Expected != Made::Nothing);
        if (c.Expected == Made::Nothing) {
            // Untouched: still the previous object, with its one reference.
            EXPECT_EQ(component.Get(), previous);
            EXPECT_EQ(previous->GetReferenceCount(), 1);
            continue;
        }
        // From here on previous dangles, so only the flag may be looked at.
        EXPECT_TRUE(previousDestroyed);  // the previous content was released
        ASSERT_TRUE(component);
        EXPECT_EQ(component->GetReferenceCount(), 1);
        if (c.Expected == Made::DrawingLoader) {
            EXPECT_NE(dynamic_cast<cgm::FileParser*>(component.Get()), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<cgm::StructureGenerator*>(component.Get()), nullptr);
        }
    }
}

TEST(CreateComponent, EachCallMakesANewComponent) {
    // Both pointers hold their component until the comparison, so the second object cannot reuse
    // the first one's address.
    du::RefCountedPtr a, b;
    ASSERT_TRUE(LMDllCreateComponent(du::Symbol("loader"), du::Symbol("drawing"), du::Symbol("cgm"), a));
    ASSERT_TRUE(LMDllCreateComponent(du::Symbol("loader"), du::Symbol("drawing"), du::Symbol("cgm"), b));
    EXPECT_NE(a.Get(), b.Get());
}

}  // namespace
}  // namespace foundtest
