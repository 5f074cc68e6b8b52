#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string AllBytes()
{
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

// The code page as published, typed out as UTF-8: the block 0x80-0xBF (0x98 is
// undefined and decodes to U+FFFD; 0xA0 is NBSP, 0xAD the soft hyphen), then
// 0xC0-0xFF.
const char16_t kHighHalf[] = u"ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"
                             u"ђ‘’“”•–—\uFFFD™љ›њќћџ"
                             u"\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї"
                             u"°±Ііґµ¶·ё№є»јЅѕї"
                             u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
                             u"абвгдежзийклмнопрстуфхцчшщъыьэюя";

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(Cp1251, DecodesEveryByteAsTheCodePageDefinesIt)
{
    QString expected;
    for (int i = 0; i < 128; ++i)
        expected.append(QChar(i));
    expected.append(QString::fromUtf16(kHighHalf));
    ASSERT_EQ(expected.size(), 256);

    const QString decoded = FromCp1251(AllBytes());
    ASSERT_EQ(decoded.size(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(decoded[i].unicode(), expected[i].unicode()) << "byte 0x" << std::hex << i;
}

TEST(Cp1251, EveryDefinedByteSurvivesARoundTrip)
{
    const std::string bytes = AllBytes();
    std::string expected = bytes;
    expected[0x98] = '?';  // undefined: U+FFFD is not in the code page
    EXPECT_EQ(ToCp1251(FromCp1251(bytes)), expected);
}

TEST(Cp1251, EncodesCharactersOutsideTheCodePageAsOneQuestionMarkEach)
{
    const struct {
        QString text;
        std::string bytes;
    } cases[] = {
        {QString::fromUtf8("Привет, мир"), "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"},
        {QString::fromUtf8("€ № ё Ё Ґ ґ"), "\x88 \xB9 \xB8 \xA8 \xA5 \xB4"},
        {QString(QChar(0)) + "a", std::string("\0a", 2)},
        {QString::fromUtf8("日本"), "??"},
        {QString::fromUtf8("a😀b"), "a?b"},     // surrogate pair: one '?'
        {QString(QChar(0xD83D)) + "x", "?x"},  // lone high surrogate
        {QString(QChar(0xDE00)) + "x", "?x"},  // lone low surrogate
        {QString(QChar(0xD83D)), "?"},         // high surrogate at the end
        {QString(QChar(0xFFFD)), "?"},
        {QString(QChar(0x00E9)) + QChar(0x0130), "??"},  // é, İ: Latin-1 is not 1251
        {QString(QChar(0x0098)), "?"},                   // the C1 control, not byte 0x98
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToCp1251(c.text), c.bytes) << c.text.toStdString();
}

TEST(Cp1251, Utf8LiteralsBecomeCp1251)
{
    EXPECT_EQ(Cp1251("Слой №1 ёЁ"), "\xD1\xEB\xEE\xE9 \xB9\x31 \xB8\xA8");
    EXPECT_EQ(Cp1251(u8"Слой №1 ёЁ"), Cp1251("Слой №1 ёЁ"));
    EXPECT_EQ(Cp1251(""), "");
    EXPECT_EQ(Cp1251("a\xFF"
                     "b"),
              "a?b");  // invalid UTF-8
}

// Every byte's case must be what Unicode says, whenever Unicode's answer is in
// the code page; otherwise the byte stays as it is (µ, whose upper case is
// Greek Mu).
TEST(Cp1251, CaseTablesAgreeWithUnicode)
{
    for (int i = 0; i < 256; ++i) {
        const auto b = static_cast<unsigned char>(i);
        const QChar u = FromCp1251(std::string(1, static_cast<char>(b)))[0];
        const auto expect = [&](QChar mapped) {
            const std::string m = ToCp1251(QString(mapped));
            const bool inCodePage = m != "?" || mapped == QLatin1Char('?');
            return inCodePage ? static_cast<unsigned char>(m[0]) : b;
        };
        EXPECT_EQ(AnsiUpperChar(b), expect(u.toUpper())) << "byte 0x" << std::hex << i;
        EXPECT_EQ(AnsiLowerChar(b), expect(u.toLower())) << "byte 0x" << std::hex << i;
    }
    // The pairs of the 0x80-0xBF block and ё really are mapped, not left alone.
    const std::string upper = Cp1251("ЂЃЉЊЌЋЏЎЈҐЁЄЇІЅ");
    const std::string lower = Cp1251("ђѓљњќћџўјґёєїіѕ");
    EXPECT_EQ(AnsiUpperCase(lower), upper);
    EXPECT_EQ(AnsiLowerCase(upper), lower);
}

TEST(Cp1251, CaseOfTexts)
{
    const struct {
        const char* text;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"", "", ""},
        {"Hello, World 09_@[`{", "HELLO, WORLD 09_@[`{", "hello, world 09_@[`{"},
        {"Ёлка и Ель", "ЁЛКА И ЕЛЬ", "ёлка и ель"},
        {"Київ, Ґанок, Ђак", "КИЇВ, ҐАНОК, ЂАК", "київ, ґанок, ђак"},
        {"µ° №5 «»", "µ° №5 «»", "µ° №5 «»"},
    };
    for (const auto& c : cases) {
        const std::string text = Cp1251(c.text);
        EXPECT_EQ(AnsiUpperCase(text), Cp1251(c.upper)) << c.text;
        EXPECT_EQ(AnsiLowerCase(text), Cp1251(c.lower)) << c.text;
    }
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(AnsiUpperCase(withNul), std::string("A\0B", 3));
}

TEST(Cp1251, ComparisonsUseUnsignedBytes)
{
    const struct {
        std::string a, b;
        int compareBytes, compareText;  // signs
    } cases[] = {
        {"", "", 0, 0},
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 1, 0},
        {"ab", "abc", -1, -1},
        {"abd", "ABC", 1, 1},
        {"a", std::string("a\0", 2), -1, -1},
        {"\xC0", "z", 1, 1},      // А after every ASCII byte: unsigned, not signed char
        {"\xFF", "\x80", 1, 1},   // я after Ђ
        {"\xB8", "\xA8", 1, 0},   // ё, Ё
        {"\xE0", "\xC1", 1, -1},  // а before Б once both are upper case
        {"_", "a", -1, 1},        // '_' sits between upper and lower Latin
        {Cp1251("Ёлка"), Cp1251("ЁЛКА"), 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(CompareBytes(c.a, c.b)), c.compareBytes) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(CompareBytes(c.b, c.a)), -c.compareBytes) << c.b << " / " << c.a;
        EXPECT_EQ(Sign(AnsiCompareText(c.a, c.b)), c.compareText) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(AnsiCompareText(c.b, c.a)), -c.compareText) << c.b << " / " << c.a;
    }
}
