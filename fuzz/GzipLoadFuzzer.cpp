// Whole loads of arbitrary bytes wrapped in one gzip stream: exercises the
// streaming inflate of the file reader under every parser.
#include "FuzzSupport.h"
#include "Gzip.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietStdout();
    std::vector<uint8_t> out = cgmtest::Gzip(data, size, 1);
    if (out.empty()) return 0;
    size_t produced = out.size();
    // Also cut the stream short now and then, as a truncated download would.
    if (size > 0 && (data[0] & 0x0F) == 0x0F && produced > 20) produced -= data[size - 1] % (produced - 20);
    if (fuzz::WriteScratch(out.data(), produced)) fuzz::LoadScratch(cgmtest::HoldsRasterElement(data, size));
    return 0;
}
