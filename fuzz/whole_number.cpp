// The spin edit's whole-number rule and its value, for any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "finding.h"
#include "tests/support/oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The spin edits' minimum is 1: the value of a text that is no number.
    Finding(oracle::CheckWholeNumber(std::string_view(reinterpret_cast<const char*>(data), size), 1));
    return 0;
}
