#pragma once
// The class library's number conversions, with its rules. None of them looks at
// the machine's locale: the decimal separator is always '.', which is the
// class library's default format settings pinned once for the whole system
// (the map and settings files were written that way).

#include <cstdint>
#include <string>

// Integer text: leading blanks (any byte <= ' '), an optional '+' or '-', then
// decimal digits, or hexadecimal digits after '$', "0x" or "0X" (after the sign:
// "-$10" is -16). Nothing may follow, not even a blank. Decimal text must lie in
// the 32-bit signed range; hexadecimal text may reach $FFFFFFFF and wraps to
// the signed value ("$FFFFFFFF" is -1, "-$80000000" is -2147483648).
// TryStrToInt leaves value as it was when the text is not an integer.
bool TryStrToInt(const std::string& s, int& value);

// As TryStrToInt; a text that is not an integer raises EConvertError
// "'<text>' is not a valid integer value".
int StrToInt(const std::string& s);

// Decimal text of the value, '-' for a negative one.
std::string IntToStr(int64_t value);

// Floating-point text: blanks (bytes <= ' ') around it, an optional sign,
// digits with an optional '.' (at least one digit in all: ".5", "5."), an
// optional exponent: 'E' or 'e', an optional sign, digits. "INF" and "NAN" are
// not numbers here. A value beyond the range of double is not a number; one too
// small to hold becomes zero (of its sign), as it did when the library's
// extended value was stored in a double. TryStrToFloat leaves value as it was
// when the text is not a number.
bool TryStrToFloat(const std::string& s, double& value);

// As TryStrToFloat; a text that is not a number raises EConvertError
// "'<text>' is not a valid floating point value".
double StrToFloat(const std::string& s);

// The class library's general format with 15 significant digits: the value
// rounded to 15 significant digits, trailing zeros removed, no decimal point
// when integral. Exponent notation when the rounded value is below 0.0001 or
// has more than 15 digits before the point: "1E-5", "1.5E20", "-2.5E-10"
// ('E', a sign only when negative, no leading zeros). Zero is "0" (also -0),
// NaN "NAN", infinities "INF" and "-INF".
std::string FloatToStr(double value);
