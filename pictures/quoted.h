#pragma once
// How the program's messages show a name or a text the user gave (a file
// name, an option, a display): in single quotes, and always on one line.
#include <string>
#include <string_view>

// `text` in single quotes, with every byte that could break or garble the
// line written as an escape: control characters (\n, \t, \r, \xHH), the C1
// controls and the Unicode line and paragraph separators (\uHHHH), the quote
// and the backslash, and bytes that are no UTF-8 (\xHH).
std::string Quoted(std::string_view text);
