// Whole loads of arbitrary bytes: detection picks the encoding.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietStdout();
    if (fuzz::WriteScratch(data, size)) fuzz::LoadScratch(cgmtest::HoldsRasterElement(data, size));
    return 0;
}
