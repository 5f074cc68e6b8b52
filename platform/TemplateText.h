#pragma once
// Texts from the map (layer names, titles) put into a dialog template. The
// template language has no escape: "," separates arguments, ")" ends an
// element, "{" and "}" open and close groups. A text carrying any of them would
// break the template, so each of them becomes a blank.

#include <string>
#include <string_view>

// The text (code page 1251 bytes) with ",", ")", "{" and "}" replaced by blanks;
// every other byte, and the length, as they were.
std::string TemplateSafeText(std::string_view text);
