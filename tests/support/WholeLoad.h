#pragma once
// Whole loads for the reader tests: a file through the parser the host would
// make for it, from a path, a clear-text string or written bytes.

#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"
#include "support/CgmWriter.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace cgmtest {

inline lm2d::DrawingDataPtr LoadPath(const std::string& path) {
    lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
    std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(path)));
    EXPECT_TRUE(parser) << path;
    if (parser) {
        EXPECT_TRUE(parser->Load(path.c_str(), drawing.Get())) << path;
    }
    return drawing;
}

inline lm2d::DrawingDataPtr LoadFile(const std::string& data) {
    TempFile file(data, ".cgm");
    return LoadPath(file.Path);
}

inline lm2d::DrawingDataPtr LoadBytes(const Bytes& b) {
    return LoadFile(std::string(reinterpret_cast<const char*>(b.data()), b.size()));
}

}  // namespace cgmtest
