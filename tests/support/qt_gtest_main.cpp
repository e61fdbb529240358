// GoogleTest main for tests that need the application object: Qt runs on
// the offscreen platform unless a display platform is asked for.
#include <gtest/gtest.h>

#include <cstdlib>

#include "toolkit/application.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tk::TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
