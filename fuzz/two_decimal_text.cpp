// The two-decimal text of the upper y limit, for any double bit pattern.
#include <cstddef>
#include <cstdint>

#include "finding.h"
#include "tests/support/oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Finding(oracle::CheckTwoDecimalText(oracle::DoubleFromBytes(data, size)));
    return 0;
}
