#pragma once
// The test harness of the core frame. CoreHarness<Base> is a reader
// (CGMParser or an encoding's reader) with the frame's protected state and
// helpers opened to the tests, so that a test can set the state a stage
// starts from, feed it bytes and look at what it left. This is the one list
// of CGMParser members the tests reach; an encoding's harness derives from
// CoreHarness<ItsReader> and adds its own members.
//
// FrameParser is the frame without an encoding: stages that read nothing,
// drawing into a drawing data of its own.

#include "core/CGMParser.h"
#include "core/PolygonSetFill.h"
#include "lm2d/DrawingData.h"
#include "lm2d/DrawingSheetData.h"

#include <memory>
#include <string>

namespace cgmtest {

template <class Base>
class CoreHarness : public Base {
public:
    using Base::Base;

    // Opens a file on the parser's own reader, as Load does, without a walk.
    bool OpenFile(const std::string& path) {
        if (!this->Reader) this->Reader = std::make_unique<du::FileReader>();
        return this->Reader->Open(path.c_str(), 0, CGMParser::kReaderBufferSize);
    }
    void SetTarget(lm2d::DrawingData* drawing) { this->TargetDrawing = drawing; }

    // Byte input.
    using CGMParser::BackupChar;
    using CGMParser::CharPushedBack;
    using CGMParser::GetNextSChar;
    using CGMParser::GetNextUChar;
    using CGMParser::LastChar;
    using CGMParser::Read;
    using CGMParser::Reader;
    using CGMParser::SkipBytes;
    using CGMParser::SkipFloats;
    using CGMParser::SkipInts;
    // The walk.
    using CGMParser::_Init;
    using CGMParser::State;
    using CGMParser::Stop;
    // Sheets and geometry output.
    using CGMParser::CurrentSheet;
    using CGMParser::CurrentSheetData;
    using CGMParser::CurrentSheetIndex;
    using CGMParser::DoEndSheet;
    using CGMParser::DoNewSheet;
    using CGMParser::FillPolygonSet;
    using CGMParser::FitArcs;
    using CGMParser::FitArcTolerance;
    using CGMParser::GetVertexBuffer;
    using CGMParser::PolygonSet;
    using CGMParser::TargetDrawing;
    using CGMParser::VertexBuffer;
    using CGMParser::VertexBufferSize;
    // Attributes, colours and fonts.
    using CGMParser::Attributes;
    using CGMParser::ColourExtent;
    using CGMParser::FindFontNameFromRegistry;
};

class FrameParser : public CoreHarness<CGMParser> {
public:
    FrameParser() : Drawing(new lm2d::DrawingData()) { TargetDrawing = Drawing.Get(); }

    void ReadBeginMetafile() override {}
    void ReadMetafileDescriptor() override {}
    void ReadPictureDescriptor() override {}
    bool ReadPictureBody() override { return true; }

    lm2d::DrawingData& Data() { return *Drawing; }

    du::RefPtr<lm2d::DrawingData> Drawing;
};

}  // namespace cgmtest
