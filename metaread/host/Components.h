#pragma once
// The two loader components the plug-in offers for CGM files.

#include "core/CGMParser.h"
#include "lmk/MemoryPoolAllocated.h"
#include "lmloader/FileParser.h"

#include <memory>

namespace cgm {

// Loads a drawing: asks the host for the file, then fills the drawing's data
// through a CGMParser made for the first file delivered.
class FileParser : public lmloader::DrawingParser, public lmk::MemoryPoolAllocated {
public:
    FileParser();
    ~FileParser() override;

    bool Query(int first, int second) override;
    void OnFileReady(unsigned int requestId, int status) override;
    void LoadDrawing(const lmk::DrawingPtr& drawing, lmk::AsyncEvent* event) override;

    using lmk::MemoryPoolAllocated::operator new;
    using lmk::MemoryPoolAllocated::operator delete;

    CGMParser* GetParser() const { return Parser.get(); }

private:
    void Fail(const char* message);

    lmk::DrawingPtr PendingDrawing;
    lmk::AsyncEvent* PendingEvent = nullptr;
    std::unique_ptr<CGMParser> Parser;
};

// Gives the host a one-node product structure for a file.
class StructureGenerator : public lmloader::StructureParser, public lmk::MemoryPoolAllocated {
public:
    bool Query(int first, int second) override;
    void OnFileReady(unsigned int requestId, int status) override;
    void GenerateStructure(lmk::Structure& structure, const du::Symbol& url, lmk::AsyncEvent* event) override;
    void GetProperties(int first, int second, lmk::AsyncEvent* event) override;

    using lmk::MemoryPoolAllocated::operator new;
    using lmk::MemoryPoolAllocated::operator delete;
};

}  // namespace cgm
