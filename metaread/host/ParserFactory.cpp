// Which reader a file gets: the first byte that is not a blank (of the
// inflated data for a gzip file) tells the encodings apart. The core frame
// knows no encoding; this is where the two meet.

#include "binary/CGMBinParser.h"
#include "core/CGMParser.h"
#include "text/CGMTextParser.h"

CGMParser* CGMParser::GetParserHandle(const du::Symbol& fileName) {
    du::FileReader probe;
    if (!probe.Open(fileName, 0, kReaderBufferSize)) return nullptr;
    bool gzip = ProbeGzip(probe);
    probe.Close();
    if (!probe.Open(fileName, 0, kReaderBufferSize)) return nullptr;
    if (gzip) probe.StartCompressedSection();
    unsigned char b = 0;
    bool got;
    while ((got = probe.Read1Byte(&b)) && b == 0x20) {
    }
    if (!got) return nullptr;
    if (b == 0x00) {
        // Zero bytes to the end (a blanked or never written file) are no
        // metafile: a binary one holds at least its BEGIN METAFILE header.
        while ((got = probe.Read1Byte(&b)) && b == 0x00) {
        }
        return got ? new CGMBinParser() : nullptr;
    }
    if (b == 0x42) return new CGMTextParser();
    return nullptr;
}
