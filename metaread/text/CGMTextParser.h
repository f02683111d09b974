#pragma once
// Reader of the clear-text encoding.

#include "core/CGMParser.h"

class CGMTextParser : public CGMParser {
public:
    CGMTextParser();
    ~CGMTextParser() override;

    void ReadBeginMetafile() override;
    void ReadMetafileDescriptor() override;
    void ReadPictureDescriptor() override;
    bool ReadPictureBody() override;
};
