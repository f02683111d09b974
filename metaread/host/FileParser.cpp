#include "host/Components.h"

namespace cgm {

FileParser::FileParser() = default;

FileParser::~FileParser() {
    Parser.reset();
    PendingDrawing.Reset();
}

bool FileParser::Query(int, int) { return true; }

void FileParser::LoadDrawing(const lmk::DrawingPtr& drawing, lmk::AsyncEvent* event) {
    PendingDrawing = drawing;
    PendingEvent = event;
    GetFile(drawing->GetURL(), true);
}

void FileParser::Fail(const char* message) {
    if (PendingEvent) PendingEvent->ReportError(du::Symbol(message), true);
    PendingEvent = nullptr;
    PendingDrawing.Reset();
}

void FileParser::OnFileReady(unsigned int requestId, int status) {
    if (status == 1) {
        Fail("Error loading drawing file.");
        return;
    }
    du::Symbol name;
    if (!GetAsyncFileName(requestId, name)) {
        Fail("Failed to get drawing file.");
        return;
    }
    if (!Parser) Parser.reset(CGMParser::GetParserHandle(name));
    if (!Parser || !PendingDrawing) {
        Fail("Failed to parse drawing file.");
        return;
    }
    Parser->SetFitArc(ArcFitting, ArcTolerance);
    if (!PendingDrawing->GetDrawingData())
        PendingDrawing->SetDrawingData(lm2d::DrawingDataPtr(new lm2d::DrawingData()));
    bool ok = Parser->Load(name.c_str(), PendingDrawing->GetDrawingData().Get());
    if (ok) {
        if (PendingEvent) PendingEvent->Signal();
        PendingEvent = nullptr;
        PendingDrawing.Reset();
    } else {
        Fail("Failed to parse drawing file.");
    }
}

}  // namespace cgm
