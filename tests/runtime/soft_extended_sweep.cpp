// The integer extended format against the x87 unit on many more random
// operands than the unit tests take time for.
//
//   soft_extended_sweep [--seed S] [--pairs N] [--damage]
//
// Prints the number of checks and of differences (with the first few);
// exits 1 on any difference.  --damage flips the last bit of one
// multiplication result in about 4,096, to show that the sweep notices.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "soft_extended_compare.h"

#if PALVORAN_X87_LONG_DOUBLE

namespace {

rt::SoftExtended Damage(const char* op, rt::SoftExtended r)
{
    if (std::strcmp(op, "mul") != 0 || !r.IsFinite() || r.IsZero() || (r.Significand() & 0xfff) != 0x123)
        return r;
    return rt::SoftExtended::FromBits(r.SignExponent(), r.Significand() ^ 1);
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t seed = 1;
    std::uint64_t pairs = 1000000;
    bool damage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--pairs" && i + 1 < argc) {
            pairs = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--damage") {
            damage = true;
        } else {
            std::fprintf(stderr, "usage: soft_extended_sweep [--seed S] [--pairs N] [--damage]\n");
            return 2;
        }
    }
    rt_test::Comparison c(damage ? Damage : rt_test::Unchanged);
    rt_test::RandomSweep(c, seed, pairs);
    std::printf("seed %llu: %s\n", static_cast<unsigned long long>(seed), c.Report().c_str());
    return c.mismatches() == 0 ? 0 : 1;
}

#else
int main()
{
    std::fprintf(stderr, "soft_extended_sweep needs the x87 unit as its reference\n");
    return 2;
}
#endif
