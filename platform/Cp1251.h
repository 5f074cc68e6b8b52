#pragma once
// 8-bit text of the system: model texts are std::string holding Windows code
// page 1251 bytes, exactly as the files hold them. Conversion to and from
// Unicode happens only where Qt shows or takes text, through the codec here.
// Case mapping and comparison use our own tables, so no answer depends on the
// machine's locale.

#include <QString>

#include <string>
#include <string_view>

// Decodes code page 1251 bytes. The one byte the code page leaves undefined,
// 0x98, decodes to U+FFFD (so it cannot be mistaken for a real '?').
QString FromCp1251(std::string_view text);

// Encodes to code page 1251. A character outside the code page (U+FFFD
// included) becomes '?'; a surrogate pair, being one character, becomes one '?',
// and so does a lone surrogate.
std::string ToCp1251(const QString& text);

// The system's own Russian texts: the sources are UTF-8, so a literal is written
// in UTF-8 and converted here, e.g. Cp1251("Слой"). Invalid UTF-8 gives '?'.
std::string Cp1251(const char* utf8);
std::string Cp1251(const char8_t* utf8);

// Upper and lower case of one 1251 byte: Latin a-z, Cyrillic а-я and ё, and the
// other Cyrillic letters of the 0x80-0xBF block that have a pair in the code
// page (ђ ѓ љ њ ќ ћ џ ў ј ґ є ї і ѕ). Every other byte maps to itself; µ keeps
// its case because its upper case (Greek Mu) is not in the code page.
unsigned char AnsiUpperChar(unsigned char c);
unsigned char AnsiLowerChar(unsigned char c);
// The lower-case table itself (256 entries), for loops over many bytes.
const unsigned char* AnsiLowerTable();
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// Case-insensitive comparison: the bytes of both texts go through the upper
// table and are compared as unsigned char; a text that is a prefix of the other
// is the smaller. Negative, 0 or positive. This is byte order, not a collation.
int AnsiCompareText(std::string_view a, std::string_view b);

// Comparison of the bytes as unsigned char (never as signed char): negative,
// 0 or positive.
int CompareBytes(std::string_view a, std::string_view b);
