#pragma once
// Loader component bases. The host creates a component, hands it a request
// (LoadDrawing, GenerateStructure), the component asks for its file with
// GetFile, and the host answers later through OnFileReady.

#include "du/RefCounted.h"
#include "du/Symbol.h"
#include "lmk/AsyncEvent.h"
#include "lmk/Drawing.h"
#include "lmk/Export.h"
#include "lmk/Structure.h"

#include <map>

namespace lmloader {

class FileParser;

// The host side of file fetching.
class LMK_API FileHost {
public:
    virtual ~FileHost();
    // Queues a fetch of `url` for `parser` and returns its request number;
    // the answer comes later through parser->OnFileReady.
    virtual unsigned int RequestFile(FileParser* parser, const du::Symbol& url) = 0;
};

LMK_API void SetFileHost(FileHost* host);
LMK_API FileHost* GetFileHost();

class LMK_API FileParser {
public:
    virtual ~FileParser();
    virtual bool Query(int first, int second) = 0;
    virtual void OnFileReady(unsigned int requestId, int status) = 0;
    virtual const char* GetParserName() const;

    // Asks the host for the file named by `url`; returns the request number
    // (0 when there is no host).
    unsigned int GetFile(const du::Symbol& url, bool async);
    // The local file name of a delivered request.
    bool GetAsyncFileName(unsigned int requestId, du::Symbol& name) const;
    // Host side: records where a request's file was put.
    void SetAsyncFileName(unsigned int requestId, const du::Symbol& name);

private:
    std::map<unsigned int, du::Symbol> AsyncFiles;
};

class LMK_API DrawingParser : public FileParser, public du::RefCounted {
public:
    virtual void LoadDrawing(const lmk::DrawingPtr& drawing, lmk::AsyncEvent* event) = 0;
    virtual void ReloadDrawing(const lmk::DrawingPtr& drawing, lmk::AsyncEvent* event);

    bool ArcFitting = false;
    float ArcTolerance = 0.0f;
};

class LMK_API StructureParser : public FileParser, public du::RefCounted {
public:
    virtual void GenerateStructure(lmk::Structure& structure, const du::Symbol& url, lmk::AsyncEvent* event) = 0;
    virtual void GetProperties(int first, int second, lmk::AsyncEvent* event) = 0;
};

}  // namespace lmloader
