#pragma once
// Checks that an operation raises exactly the expected arithmetic error:
// the right class, the right kind and the text the user will see.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/float_error.h"

namespace rt_test {

// The texts as the user reads them, written out here and only here: every
// other test takes them from the exceptions (tests/support/error_texts.h).
inline const char* MessageOf(rt::FloatErrorKind kind)
{
    switch (kind) {
    case rt::FloatErrorKind::ZeroDivide:
        return "Floating point division by zero";
    case rt::FloatErrorKind::Overflow:
        return "Floating point overflow";
    case rt::FloatErrorKind::InvalidOp:
        return "Invalid floating point operation";
    }
    return "";
}

inline const char* NameOf(rt::FloatErrorKind kind)
{
    switch (kind) {
    case rt::FloatErrorKind::ZeroDivide:
        return "EZeroDivide";
    case rt::FloatErrorKind::Overflow:
        return "EOverflow";
    case rt::FloatErrorKind::InvalidOp:
        return "EInvalidOp";
    }
    return "";
}

inline void ExpectRaises(rt::FloatErrorKind expected, const std::function<void()>& op)
{
    auto check = [&](const rt::FloatError& e, rt::FloatErrorKind thrownAs) {
        EXPECT_EQ(thrownAs, expected) << "thrown " << NameOf(thrownAs) << ", expected " << NameOf(expected);
        EXPECT_EQ(e.kind(), thrownAs);
        EXPECT_STREQ(e.what(), MessageOf(thrownAs));
    };
    try {
        op();
        ADD_FAILURE() << "no error raised, expected " << NameOf(expected);
    } catch (const rt::EZeroDivide& e) {
        check(e, rt::FloatErrorKind::ZeroDivide);
    } catch (const rt::EOverflow& e) {
        check(e, rt::FloatErrorKind::Overflow);
    } catch (const rt::EInvalidOp& e) {
        check(e, rt::FloatErrorKind::InvalidOp);
    }
}

} // namespace rt_test
