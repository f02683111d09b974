/*
 * Supplies the base behaviour that loader components and the host share. A parser's GetFile passes
 * the request to the installed host, which returns a request number. That number is later the key
 * under which SetAsyncFileName stores the local file name and GetAsyncFileName finds it.
 */
#include "lmk/AsyncEvent.h"
#include "lmk/MemoryPoolAllocated.h"
#include "lmk/Structure.h"
#include "lmloader/FileParser.h"

#include <new>

namespace lmk {

AsyncEvent::~AsyncEvent() = default;

void AsyncEvent::ReportError(const du::Symbol& message, bool) {
    Done = true;
    HasFailed = true;
    Message = message;
}

// Leaves HasFailed and Message alone, so an error reported earlier still shows.
void AsyncEvent::Signal() { Done = true; }

void* MemoryPoolAllocated::operator new(size_t size) { return ::operator new(size); }
void MemoryPoolAllocated::operator delete(void* block, size_t) { ::operator delete(block); }

bool DrawingSource::Create(du::RefPtr<DrawingSource>& source, ComponentNode* owner, const du::Symbol& name,
                           const du::Symbol& displayName, int) {
    auto* made = new DrawingSource(name, displayName);
    made->Owner = owner;
    // The assignment takes the first reference and releases whatever `source` held before.
    source = made;
    return true;
}

bool Structure::CreateComponentNode(const du::Symbol& name, ComponentNode*, ComponentNodePtr& node) {
    node = new ComponentNode(name);
    return true;
}

}  // namespace lmk

namespace lmloader {
namespace {
FileHost* Host = nullptr;
}

FileHost::~FileHost() = default;
void SetFileHost(FileHost* host) { Host = host; }
FileHost* GetFileHost() { return Host; }

FileParser::~FileParser() = default;

const char* FileParser::GetParserName() const { return "loader"; }

unsigned int FileParser::GetFile(const du::Symbol& url, bool) { return Host ? Host->RequestFile(this, url) : 0; }

bool FileParser::GetAsyncFileName(unsigned int requestId, du::Symbol& name) const {
    auto it = AsyncFiles.find(requestId);
    // An unknown request leaves `name` untouched.
    if (it == AsyncFiles.end()) return false;
    name = it->second;
    return true;
}

// A second name for the same request replaces the first.
void FileParser::SetAsyncFileName(unsigned int requestId, const du::Symbol& name) { AsyncFiles[requestId] = name; }

// Unless a parser overrides this, a reload is a full load.
void DrawingParser::ReloadDrawing(const lmk::DrawingPtr& drawing, lmk::AsyncEvent* event) {
    LoadDrawing(drawing, event);
}

}  // namespace lmloader
