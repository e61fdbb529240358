#pragma once
// Runs a test's code under a user's locale, as the windows run once Qt has
// set the one the environment names.
#include <clocale>
#include <cstring>
#include <string>

// Locales whose decimal separator is a comma (Debian's locales-all).
inline constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8"};

class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr))
    {
        set_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // Whether the locale was set and writes numbers with a decimal comma,
    // so that a text that follows it would differ from the C locale's.
    bool SetWithComma() const { return set_ && std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

private:
    std::string previous_;
    bool set_ = false;
};
