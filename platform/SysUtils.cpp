#include "platform/SysUtils.h"

#include "platform/Exceptions.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool TryStrToInt(const std::string& s, int& value)
{
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == n)
        return false;

    const uint64_t base = hex ? 16 : 10;
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    uint64_t acc = 0;
    for (; i < n; ++i) {
        const int d = hex ? HexDigit(s[i]) : (IsDigit(s[i]) ? s[i] - '0' : -1);
        if (d < 0)
            return false;
        acc = acc * base + static_cast<uint64_t>(d);
        if (acc > limit)
            return false;
    }

    if (hex) {
        // Hexadecimal text is a 32-bit pattern: "$FFFFFFFF" is -1.
        uint32_t bits = static_cast<uint32_t>(acc);
        if (negative)
            bits = 0u - bits;
        value = static_cast<int32_t>(bits);
    } else {
        value = static_cast<int>(negative ? -static_cast<int64_t>(acc) : static_cast<int64_t>(acc));
    }
    return true;
}

int StrToInt(const std::string& s)
{
    int value = 0;
    if (!TryStrToInt(s, value))
        throw EConvertError("'" + s + "' is not a valid integer value");
    return value;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

bool TryStrToFloat(const std::string& s, double& value)
{
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t intStart = i;
    while (i < n && IsDigit(s[i]))
        ++i;
    const std::size_t intEnd = i;
    std::size_t fracStart = i;
    std::size_t fracEnd = i;
    if (i < n && s[i] == '.') {
        fracStart = ++i;
        while (i < n && IsDigit(s[i]))
            ++i;
        fracEnd = i;
    }
    if (intEnd == intStart && fracEnd == fracStart)
        return false;  // no digit at all
    long exponent = 0;
    if (i < n && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            negativeExponent = s[i] == '-';
            ++i;
        }
        const std::size_t expStart = i;
        while (i < n && IsDigit(s[i])) {
            if (exponent < 1000000)  // far past any double; only its size matters
                exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        if (i == expStart)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    const std::size_t numberEnd = i;
    while (i < n && IsBlank(s[i]))
        ++i;
    if (i != n)
        return false;

    // from_chars reads the C locale's form and takes no '+'.
    std::string text;
    if (negative)
        text.push_back('-');
    text.append(s, intStart, numberEnd - intStart);
    double result = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (end != text.data() + text.size())
        return false;
    if (ec == std::errc::result_out_of_range) {
        // Either too large or too small for a double; the position of the
        // first nonzero digit tells which.
        long order = 0;  // digits before the point of the mantissa's leading digit
        bool found = false;
        for (std::size_t k = intStart; k < intEnd && !found; ++k) {
            if (s[k] != '0') {
                order = static_cast<long>(intEnd - k);
                found = true;
            }
        }
        for (std::size_t k = fracStart; k < fracEnd && !found; ++k) {
            if (s[k] != '0') {
                order = -static_cast<long>(k - fracStart);
                found = true;
            }
        }
        if (order + exponent > 0)
            return false;
        result = negative ? -0.0 : 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    value = result;
    return true;
}

double StrToFloat(const std::string& s)
{
    double value = 0;
    if (!TryStrToFloat(s, value))
        throw EConvertError("'" + s + "' is not a valid floating point value");
    return value;
}

std::string FloatToStr(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";

    // 15 significant digits, correctly rounded, as "d.dddddddddddddde[+-]x".
    char buffer[40];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    std::string_view text(buffer, static_cast<std::size_t>(r.ptr - buffer));
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const std::size_t e = text.find('e');
    std::string digits;
    digits.push_back(text[0]);
    digits.append(text.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);

    std::string out;
    if (negative)
        out.push_back('-');
    if (exponent < -4 || exponent >= 15) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('E');
        out.append(std::to_string(exponent));
    } else if (exponent < 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits);
    } else {
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out.append(digits);
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out.push_back('.');
            out.append(digits, intDigits);
        }
    }
    return out;
}
