#pragma once
// The three arithmetic errors of the program. They are raised where the
// x87 unit, with its exceptions unmasked, would trap, and carry the exact
// texts a user sees in the error report.
#include <stdexcept>

namespace rt {

enum class FloatErrorKind { ZeroDivide, Overflow, InvalidOp };

class FloatError : public std::runtime_error {
public:
    FloatError(FloatErrorKind kind, const char* message) : std::runtime_error(message), kind_(kind) {}
    FloatErrorKind kind() const noexcept { return kind_; }

private:
    FloatErrorKind kind_;
};

class EZeroDivide : public FloatError {
public:
    EZeroDivide() : FloatError(FloatErrorKind::ZeroDivide, "Floating point division by zero") {}
};

class EOverflow : public FloatError {
public:
    EOverflow() : FloatError(FloatErrorKind::Overflow, "Floating point overflow") {}
};

class EInvalidOp : public FloatError {
public:
    EInvalidOp() : FloatError(FloatErrorKind::InvalidOp, "Invalid floating point operation") {}
};

} // namespace rt
