#pragma once
// The texts of the three arithmetic errors, taken from the runtime's
// exceptions themselves: the runtime's own tests check the texts, every
// other test checks that the right one arrives where it should.
#include <string>

#include "runtime/float_error.h"

// The text the exception carries.
inline const char* ErrorText(rt::FloatErrorKind kind)
{
    static const rt::EZeroDivide zeroDivide;
    static const rt::EOverflow overflow;
    static const rt::EInvalidOp invalidOp;
    switch (kind) {
    case rt::FloatErrorKind::ZeroDivide:
        return zeroDivide.what();
    case rt::FloatErrorKind::Overflow:
        return overflow.what();
    case rt::FloatErrorKind::InvalidOp:
        return invalidOp.what();
    }
    return "";
}

// What the error report says: the text with a full stop.
inline std::string ErrorReport(rt::FloatErrorKind kind) { return std::string(ErrorText(kind)) + "."; }
inline std::string ZeroDivideReport() { return ErrorReport(rt::FloatErrorKind::ZeroDivide); }
inline std::string OverflowReport() { return ErrorReport(rt::FloatErrorKind::Overflow); }
inline std::string InvalidOpReport() { return ErrorReport(rt::FloatErrorKind::InvalidOp); }
