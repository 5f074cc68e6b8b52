#include "platform/SysUtils.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

}  // namespace

TEST(SysUtils, StrToIntRules)
{
    const struct {
        std::string text;
        std::optional<int> value;  // nullopt: not an integer
    } cases[] = {
        {"0", 0},
        {"123", 123},
        {"+123", 123},
        {"-123", -123},
        {"0012", 12},
        {"  \t\r\n42", 42},
        {std::string("\x01\x1F", 2) + "7", 7},  // every byte <= ' ' is a blank
        {std::string("\0", 1) + "7", 7},
        {"2147483647", kIntMax},
        {"-2147483648", kIntMin},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        // hexadecimal after '$', "0x", "0X", also after a sign
        {"$10", 16},
        {"$ff", 255},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-$10", -16},
        {"+0x10", 16},
        {" -0x7fffffff", -kIntMax},
        // a hexadecimal value is a 32-bit pattern
        {"$7FFFFFFF", kIntMax},
        {"$FFFFFFFF", -1},
        {"0x80000000", kIntMin},
        {"-$80000000", kIntMin},
        {"-$FFFFFFFF", 1},
        {"$000000001", 1},  // leading zeros do not count
        {"$100000000", std::nullopt},
        {"$FFFFFFFFF", std::nullopt},
        // what is not an integer
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12 ", std::nullopt},  // trailing blanks are not allowed
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"-$", std::nullopt},
        {"- 1", std::nullopt},
        {"--1", std::nullopt},
        {"$-1", std::nullopt},
        {"1-", std::nullopt},
        {"12a", std::nullopt},
        {"$G", std::nullopt},
        {"$0x1", std::nullopt},
        {"00x1", std::nullopt},
        {"x10", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"\xB9"
         "1",
         std::nullopt},
    };
    for (const auto& c : cases) {
        int value = 777;
        EXPECT_EQ(TryStrToInt(c.text, value), c.value.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value.value_or(777)) << '"' << c.text << '"';  // untouched on failure
        if (c.value)
            EXPECT_EQ(StrToInt(c.text), *c.value) << '"' << c.text << '"';
        else
            EXPECT_THROW(StrToInt(c.text), EConvertError) << '"' << c.text << '"';
    }
}

TEST(SysUtils, ConversionErrorsQuoteTheTextAsGiven)
{
    const struct {
        std::string text;
        bool integer;
        std::string message;
    } cases[] = {
        {" 12 ", true, "' 12 ' is not a valid integer value"},
        {"", true, "'' is not a valid integer value"},
        {Cp1251("пять"), true, Cp1251("'пять' is not a valid integer value")},
        {"1,5", false, "'1,5' is not a valid floating point value"},
        {"INF", false, "'INF' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        try {
            if (c.integer)
                StrToInt(c.text);
            else
                StrToFloat(c.text);
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(SysUtils, IntToStr)
{
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-1, "-1"},
        {2147483648LL, "2147483648"},
        {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntToStr(c.value), c.text);
}

TEST(SysUtils, StrToFloatRules)
{
    const double denormMin = std::numeric_limits<double>::denorm_min();
    const struct {
        std::string text;
        std::optional<double> value;  // nullopt: not a number
    } cases[] = {
        {"1.5", 1.5},
        {" \t1.5 \r\n", 1.5},  // blanks on both sides
        {"-2.5e-3", -2.5e-3},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"1E5", 1e5},
        {"1e+05", 1e5},
        {"007", 7.0},
        {"0.1", 0.1},  // correctly rounded
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"4.9e-324", denormMin},
        {"0e999999999999", 0.0},
        // too large fails, too small becomes zero
        {"1e309", std::nullopt},
        {"-1e400", std::nullopt},
        {"0.0000000000000000000000001e400", std::nullopt},  // 1e375
        {"1e-400", 0.0},
        {"100000e-330", 0.0},
        {"1e99999999999999999999", std::nullopt},
        // what is not a number
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"1,5", std::nullopt},  // the separator is always '.'
        {".", std::nullopt},
        {"-", std::nullopt},
        {"e5", std::nullopt},
        {".e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.5x", std::nullopt},
        {"1 5", std::nullopt},
        {"- 1", std::nullopt},
        {"++1", std::nullopt},
        {"0x10", std::nullopt},
        {"$10", std::nullopt},
        {"INF", std::nullopt},
        {"inf", std::nullopt},
        {"-INF", std::nullopt},
        {"NAN", std::nullopt},
        {"nan", std::nullopt},
        {"infinity", std::nullopt},
    };
    for (const auto& c : cases) {
        double value = 777.0;
        EXPECT_EQ(TryStrToFloat(c.text, value), c.value.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value.value_or(777.0)) << '"' << c.text << '"';
        if (c.value)
            EXPECT_EQ(StrToFloat(c.text), *c.value) << '"' << c.text << '"';
        else
            EXPECT_THROW(StrToFloat(c.text), EConvertError) << '"' << c.text << '"';
    }
    EXPECT_TRUE(std::signbit(StrToFloat("-0")));
    EXPECT_TRUE(std::signbit(StrToFloat("-1e-400")));
}

// The general format with 15 significant digits. Where it turns to exponent
// notation: the class library's documentation of ffGeneral says fixed notation
// is used while the value is >= 0.00001, but the library itself (as reported
// against that page, QC 107388) switches below 0.0001: 0.0001 is "0.0001" and
// 0.00001 is "1E-5". The files and the texts shown to users were written by the
// library, not by its documentation, so the table pins the library's behaviour:
// exponent notation when the exponent of the rounded value is < -4 or >= 15.
TEST(SysUtils, FloatToStrGeneralFormat)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {100, "100"},
        {static_cast<double>(0.1f), "0.100000001490116"},  // a 4-byte field widened
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},  // rounded, not cut
        {123.456, "123.456"},
        {1234567890.123456789, "1234567890.12346"},
        {123456789012345, "123456789012345"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {999999999999999.9, "1E15"},  // rounding carries into the exponent
        {1234567890123456.123, "1.23456789012346E15"},
        {1.5e20, "1.5E20"},
        {-1e100, "-1E100"},
        {0.0001, "0.0001"},
        {0.000442615029219009, "0.000442615029219009"},
        {0.00009999999999999999, "0.0001"},  // rounds up to 1E-4
        {9.99999999999999e-5, "9.99999999999999E-5"},
        {0.00001, "1E-5"},
        {0.0000442615029219009, "4.42615029219009E-5"},
        {1e-7, "1E-7"},
        {-2.5e-10, "-2.5E-10"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
}

// 15 significant digits always survive a trip through a double, so text that
// FloatToStr wrote reads back to a value that writes the same text.
TEST(SysUtils, FloatTextRoundTrips)
{
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-320, 300);
    for (int i = 0; i < 20000; ++i) {
        const double value = mantissa(random) * std::pow(10.0, exponent(random));
        const std::string text = FloatToStr(value);
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(text, back)) << text;
        ASSERT_EQ(FloatToStr(back), text);
    }
}

// The machine's locale must change nothing: neither the decimal separator nor
// the case of 8-bit text.
TEST(SysUtils, AnswersDoNotDependOnTheLocale)
{
    const auto answers = [] {
        std::vector<std::string> r;
        for (const char* t : {"1.5", " -2.5e-3 ", "1,5", "1e309", "12", "$FF", "12 "}) {
            double d = 0;
            r.push_back(TryStrToFloat(t, d) ? FloatToStr(d) : "no float");
            int n = 0;
            r.push_back(TryStrToInt(t, n) ? IntToStr(n) : "no int");
        }
        for (double d : {1234.5678, -1e-7, 1e20, 0.1})
            r.push_back(FloatToStr(d));
        r.push_back(IntToStr(-1234567890123LL));
        std::string bytes(256, '\0');
        for (int i = 0; i < 256; ++i)
            bytes[i] = static_cast<char>(i);
        r.push_back(AnsiUpperCase(bytes));
        r.push_back(AnsiLowerCase(bytes));
        return r;
    };
    const std::vector<std::string> inC = answers();

    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "ru_RU.UTF-8",
                             "ru_RU.CP1251", "ru_RU"}) {
        if (std::setlocale(LC_ALL, name)) {
            if (std::localeconv()->decimal_point[0] == ',') {
                chosen = name;
                break;
            }
        }
    }
    if (!chosen) {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    const std::vector<std::string> inOther = answers();
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(inOther, inC) << "under " << chosen;
}
