// The fuzzers' seed inputs and every input they found a fault with
// (fuzz/regressions/), run through the same property checks as in the fuzz
// targets, so that a fixed fault stays fixed without a fuzzing run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/oracles.h"
#include "tests/support/start_path.h"

namespace {

namespace fs = std::filesystem;

// Stored inputs are read from disk as a name with its raw bytes, and one test per fuzz target
// feeds them to that target's oracle, where an empty string means the property held. An EXPECT on
// each input, with its name in the message, lets one run list every input that fails. The tests in
// the Oracles group read no files and use fixed texts, so a check that accepted everything would
// be noticed.
struct Input {
    std::string name;
    std::string bytes;
};

// Seeds first, then regressions, each in name order.
std::vector<Input> Inputs(const std::string& target)
{
    std::vector<Input> inputs;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(PALVORAN_FUZZ_DIR) / kind / target;
        // A target without a directory of this kind adds nothing; the callers' ASSERT_FALSE
        // catches the case where no input is found at all, in which their loops would pass without
        // checking anything.
        if (!fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        // directory_iterator gives no fixed order. Sorting makes runs repeatable, which matters in
        // the StartPath test, where one object goes through the inputs in turn.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            inputs.push_back({std::string(kind) + "/" + target + "/" + file.filename().string(),
                              std::string(std::istreambuf_iterator<char>(in), {})});
        }
    }
    return inputs;
}

// The pointer borrows the string's buffer and holds only while the input lives unchanged. Callers
// pass bytes.size() with it, as the data may contain zero bytes.
const std::uint8_t* Bytes(const Input& input)
{
    return reinterpret_cast<const std::uint8_t*>(input.bytes.data());
}

TEST(FuzzTargets, EditNumber)
{
    const auto inputs = Inputs("edit_number");
    ASSERT_FALSE(inputs.empty());
    for (const Input& input : inputs)
        EXPECT_EQ(oracle::CheckEditNumber(input.bytes), "") << input.name;
}

TEST(FuzzTargets, WholeNumber)
{
    const auto inputs = Inputs("whole_number");
    ASSERT_FALSE(inputs.empty());
    for (const Input& input : inputs)
        EXPECT_EQ(oracle::CheckWholeNumber(input.bytes, 1), "") << input.name;
}

TEST(FuzzTargets, TwoDecimalText)
{
    const auto inputs = Inputs("two_decimal_text");
    ASSERT_FALSE(inputs.empty());
    for (const Input& input : inputs)
        EXPECT_EQ(oracle::CheckTwoDecimalText(oracle::DoubleFromBytes(Bytes(input), input.bytes.size())), "")
            << input.name;
}

TEST(FuzzTargets, StartPath)
{
    const auto inputs = Inputs("start_path");
    ASSERT_FALSE(inputs.empty());
    oracle::StartPath path;
    for (const Input& input : inputs) {
        EXPECT_EQ(path.Run(oracle::SplitTexts(Bytes(input), input.bytes.size())), "") << input.name;
        EXPECT_EQ(path.CheckDesignPicture(), "") << "after " << input.name;
    }
}

// The checks themselves must be able to fail: each property is shown a
// text written against it.
TEST(Oracles, RejectTextsThatBreakTheRules)
{
    EXPECT_NE(oracle::CheckTwoDecimalPattern(1.02, "1.020"), "");
    EXPECT_NE(oracle::CheckTwoDecimalPattern(1.02, "1.03"), "");
    EXPECT_NE(oracle::CheckTwoDecimalPattern(-0.001, "0.00"), "");
    EXPECT_NE(oracle::CheckTwoDecimalPattern(0.5, "00.50"), "");
    EXPECT_NE(oracle::CheckTwoDecimalPattern(1.2e40, "1.2E+0040"), "");
    EXPECT_NE(oracle::CheckTwoDecimalPattern(1.2e40, " 1.3E+0040"), "");
    EXPECT_NE(oracle::CheckTwoDecimalPattern(0x1p120, "1329227995784915872903807060280344576.00"), "");
    EXPECT_EQ(oracle::CheckTwoDecimalPattern(1.02, "1.02"), "");
    // The sign survives rounding to zero: -0.001 needs "-0.00", and the unsigned "0.00" is refused
    // above.
    EXPECT_EQ(oracle::CheckTwoDecimalPattern(-0.001, "-0.00"), "");
    EXPECT_EQ(oracle::CheckTwoDecimalPattern(1.2e40, " 1.2E+0040"), "");
    EXPECT_EQ(oracle::CheckTwoDecimalPattern(0x1p120, " 1.3E+0036"), "");
}

TEST(Oracles, SplitFiveTextsAtLineBreaks)
{
    // The empty third line must give an empty y1 rather than be skipped, and the fifth text takes
    // all that is left, so the last line break stays inside beta.
    const std::string bytes = "-1\n1\n\n20\n3\n0";
    const auto t = oracle::SplitTexts(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(t.x1, "-1");
    EXPECT_EQ(t.x2, "1");
    EXPECT_EQ(t.y1, "");
    EXPECT_EQ(t.alfa, "20");
    EXPECT_EQ(t.beta, "3\n0");
}

} // namespace
