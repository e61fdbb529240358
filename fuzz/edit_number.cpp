// The number in an edit field, for any text: a double or the overflow error,
// with the properties checked in oracle::CheckEditNumber.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "finding.h"
#include "tests/support/oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Finding(oracle::CheckEditNumber(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
