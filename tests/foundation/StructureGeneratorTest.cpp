// cgm::StructureGenerator: the one-node structure named after the file, and
// its answer to a request for properties.

#include "host/Components.h"

#include <gtest/gtest.h>

namespace foundtest {
namespace {

// Checks the structure built from a drawing's address and the answers given when there are no
// properties. Each test creates a generator, hands it an empty structure and an optional event,
// and inspects the result on return, with no file host or waiting involved. The table fixes how
// the source name is cut from the address, and the later tests pass a null event to show that it
// is optional.
TEST(StructureGenerator, OneRootNodeWithASourceNamedAfterTheFile) {
    const struct {
        const char* Url;
        const char* Source;
    } cases[] = {
        {"file:///drawings/part/sheet.cgm", "sheet.cgm"},
        {"sheet.cgm", "sheet.cgm"},
        {"C:\\drawings\\part\\sheet.cgm", "C:\\drawings\\part\\sheet.cgm"},
        {"a\\b/c\\d.cgm", "c\\d.cgm"},
        {"drawings/", ""},
        {"", ""},
    };
    du::RefPtr<cgm::StructureGenerator> generator(new cgm::StructureGenerator());
    // The name is what follows the last forward slash. A backslash does not separate, so
    // "a\b/c\d.cgm" gives "c\d.cgm", and "drawings/" gives an empty name but still a source.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        lmk::StructurePtr structure(new lmk::Structure());
        lmk::AsyncEvent event;
        generator->GenerateStructure(*structure, du::Symbol(c.Url), &event);
        EXPECT_TRUE(event.IsDone());
        EXPECT_FALSE(event.Failed());
        EXPECT_TRUE(structure->IsFromViewable());
        const auto& root = structure->GetRoot();
        ASSERT_TRUE(root);
        EXPECT_EQ(root->GetName(), "Root");
        ASSERT_EQ(root->GetViewableSources().size(), 1u);
        const auto& source = root->GetViewableSources()[0];
        EXPECT_EQ(source->GetName(), c.Source);
        EXPECT_EQ(source->GetDisplayName(), c.Source);
        auto* drawingSource = dynamic_cast<lmk::DrawingSource*>(source.Get());
        ASSERT_NE(drawingSource, nullptr);
        EXPECT_EQ(drawingSource->GetOwner(), root.Get());
    }
}

TEST(StructureGenerator, WorksWithoutAnEvent) {
    du::RefPtr<cgm::StructureGenerator> generator(new cgm::StructureGenerator());
    lmk::StructurePtr structure(new lmk::Structure());
    generator->GenerateStructure(*structure, du::Symbol("x/y.cgm"), nullptr);
    ASSERT_TRUE(structure->GetRoot());
    EXPECT_EQ(structure->GetRoot()->GetViewableSources().size(), 1u);
}

TEST(StructureGenerator, HasNoProperties) {
    du::RefPtr<cgm::StructureGenerator> generator(new cgm::StructureGenerator());
    lmk::AsyncEvent event;
    generator->GetProperties(0, 0, &event);
    EXPECT_TRUE(event.Failed());
    EXPECT_EQ(event.GetMessage(), "No properties available.");
    generator->GetProperties(0, 0, nullptr);  // nothing to answer
    // Query answers true even though GetProperties reports a failure.
    EXPECT_TRUE(generator->Query(1, 2));
}

}  // namespace
}  // namespace foundtest
