#pragma once
// A broken property is a finding: print it and abort, so that libFuzzer
// saves the input that showed it.
#include <cstdio>
#include <cstdlib>
#include <string>

inline void Finding(const std::string& what)
{
    if (what.empty())
        return;
    std::fprintf(stderr, "FINDING: %s\n", what.c_str());
    std::abort();
}
