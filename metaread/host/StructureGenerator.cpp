#include "host/Components.h"

namespace cgm {

bool StructureGenerator::Query(int, int) { return true; }

void StructureGenerator::OnFileReady(unsigned int, int) {}

void StructureGenerator::GenerateStructure(lmk::Structure& structure, const du::Symbol& url, lmk::AsyncEvent* event) {
    structure.SetFromViewable(true);
    lmk::ComponentNodePtr node;
    structure.CreateComponentNode(du::Symbol("Root"), nullptr, node);
    structure.SetRoot(node);
    const std::string& text = url.str();
    size_t slash = text.rfind('/');
    du::Symbol base(slash == std::string::npos ? text : text.substr(slash + 1));
    lmk::DrawingSourcePtr source;
    lmk::DrawingSource::Create(source, node.Get(), base, base, 0);
    if (node) node->AddViewableSource(lmk::ViewableSourcePtr(source.Get()));
    if (event) event->Signal();
}

void StructureGenerator::GetProperties(int, int, lmk::AsyncEvent* event) {
    if (event) event->ReportError(du::Symbol("No properties available."), true);
}

}  // namespace cgm
