// The command line: which action, which texts, and what is refused.
#include <gtest/gtest.h>

#include <vector>

#include "app/command_line.h"

namespace {

using Action = CommandLine::Action;

// Takes the arguments by value because the program name is put in front of them before the call.
// The array has no null pointer after its last entry, so the parser has only the count to stop at:
// {"--render", "a.png"} arrives as a count of 3.
CommandLine Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "palvoran");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, Actions)
{
    struct Case {
        std::vector<const char*> args;
        Action action;
    };
    // The pairs of similar rows matter: --version after a complete --render wins over it, an empty
    // text after "--render=" counts as no file name, and --x1 is refused when no --render goes
    // with it.
    const Case cases[] = {
        {{}, Action::Windows},
        {{"--render", "a.png"}, Action::Render},
        {{"--render=a.png"}, Action::Render},
        {{"--help"}, Action::Help},
        {{"--render", "a.png", "--version"}, Action::Version},
        {{"--version"}, Action::Version},
        {{"--bogus"}, Action::Usage},
        {{"a.png"}, Action::Usage},
        {{"--render"}, Action::Usage},
        {{"--render="}, Action::Usage},
        {{"--render", "a.png", "--alfa"}, Action::Usage},
        {{"--x1", "-2"}, Action::Usage},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        const CommandLine parsed = Parse(c.args);
        EXPECT_EQ(parsed.action, c.action) << line;
        if (parsed.action == Action::Usage) {
            EXPECT_FALSE(parsed.problem.empty()) << line;
        }
    }
}

TEST(CommandLineTest, TextsAreTakenAsTheyAre)
{
    // A value may start with a dash, be no number at all or be empty; the parser hands each on
    // unchanged and judges none of them.
    const CommandLine c = Parse({"--render", "out.ppm", "--x1", "-2", "--x2=1e5x", "--y1", "",
                                 "--alfa", "-", "--beta", " 30"});
    ASSERT_EQ(c.action, Action::Render);
    EXPECT_EQ(c.file, "out.ppm");
    EXPECT_EQ(c.x1, "-2");
    EXPECT_EQ(c.x2, "1e5x");
    EXPECT_EQ(c.y1, "");
    EXPECT_EQ(c.alfa, "-");
    EXPECT_EQ(c.beta, " 30");
}

TEST(CommandLineTest, OptionsLeftOutStayUnset)
{
    const CommandLine c = Parse({"--render", "out.png", "--beta", "45"});
    // One text set among the four would make the whole condition true, so this line checks them
    // all at once.
    EXPECT_FALSE(c.x1 || c.x2 || c.y1 || c.alfa);
    EXPECT_EQ(c.beta, "45");
}

} // namespace
