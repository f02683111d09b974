// Whole loads through the clear-text reader: every input is made to start
// with the letter that selects it, so the fuzzer spends its time in the
// tokenizer and the clear-text handlers.
#include "FuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietStdout();
    std::vector<uint8_t> text;
    text.reserve(size + 1);
    if (size == 0 || data[0] != 'B') text.push_back('B');
    text.insert(text.end(), data, data + size);
    if (fuzz::WriteScratch(text.data(), text.size())) fuzz::LoadScratch(false);
    return 0;
}
