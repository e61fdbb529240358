#pragma once
// For the tests: the system calls the picture writer makes, to be replaced
// by ones that fail as the real ones cannot be made to.  Defined in
// picture_file_probe.cpp, which nothing in the programs refers to.
#include "pictures/picture_file.h"

PictureFileCalls& PictureFileCallsForTesting();
