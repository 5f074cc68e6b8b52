#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace {

// Code page 1251: bytes 0x00-0x7F are ASCII and 0xC0-0xFF are А..я
// (U+0410..U+044F) in order; only the block 0x80-0xBF needs a table.
constexpr char16_t kUndefined = 0xFFFD;

constexpr std::array<char16_t, 64> kHighBlock = {
    // 0x80
    0x0402,
    0x0403,
    0x201A,
    0x0453,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x20AC,
    0x2030,
    0x0409,
    0x2039,
    0x040A,
    0x040C,
    0x040B,
    0x040F,
    // 0x90 (0x98 is undefined)
    0x0452,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    kUndefined,
    0x2122,
    0x0459,
    0x203A,
    0x045A,
    0x045C,
    0x045B,
    0x045F,
    // 0xA0
    0x00A0,
    0x040E,
    0x045E,
    0x0408,
    0x00A4,
    0x0490,
    0x00A6,
    0x00A7,
    0x0401,
    0x00A9,
    0x0404,
    0x00AB,
    0x00AC,
    0x00AD,
    0x00AE,
    0x0407,
    // 0xB0
    0x00B0,
    0x00B1,
    0x0406,
    0x0456,
    0x0491,
    0x00B5,
    0x00B6,
    0x00B7,
    0x0451,
    0x2116,
    0x0454,
    0x00BB,
    0x0458,
    0x0405,
    0x0455,
    0x0457,
};

constexpr char16_t DecodeByte(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return static_cast<char16_t>(0x0410 + (b - 0xC0));
    return kHighBlock[b - 0x80];
}

// The 0x80-0xBF block sorted by character, for encoding.
using ReversePair = std::pair<char16_t, unsigned char>;

constexpr std::array<ReversePair, 63> MakeReverse()
{
    std::array<ReversePair, 63> r{};
    std::size_t n = 0;
    for (int b = 0x80; b < 0xC0; ++b) {
        if (kHighBlock[b - 0x80] != kUndefined)
            r[n++] = {kHighBlock[b - 0x80], static_cast<unsigned char>(b)};
    }
    std::sort(r.begin(), r.end());
    return r;
}

constexpr std::array<ReversePair, 63> kReverse = MakeReverse();

// The byte of a BMP character, or -1 when the code page does not hold it.
int EncodeChar(char16_t c)
{
    if (c < 0x80)
        return c;
    if (c >= 0x0410 && c <= 0x044F)
        return 0xC0 + (c - 0x0410);
    auto it = std::lower_bound(kReverse.begin(), kReverse.end(), c,
                               [](const ReversePair& p, char16_t v) { return p.first < v; });
    if (it != kReverse.end() && it->first == c)
        return it->second;
    return -1;
}

// The case pairs of the 0x80-0xBF block: {upper, lower}.
constexpr std::array<std::pair<unsigned char, unsigned char>, 15> kHighPairs = {{
    {0x80, 0x90},  // Ђ ђ
    {0x81, 0x83},  // Ѓ ѓ
    {0x8A, 0x9A},  // Љ љ
    {0x8C, 0x9C},  // Њ њ
    {0x8D, 0x9D},  // Ќ ќ
    {0x8E, 0x9E},  // Ћ ћ
    {0x8F, 0x9F},  // Џ џ
    {0xA1, 0xA2},  // Ў ў
    {0xA3, 0xBC},  // Ј ј
    {0xA5, 0xB4},  // Ґ ґ
    {0xA8, 0xB8},  // Ё ё
    {0xAA, 0xBA},  // Є є
    {0xAF, 0xBF},  // Ї ї
    {0xB2, 0xB3},  // І і
    {0xBD, 0xBE},  // Ѕ ѕ
}};

constexpr std::array<unsigned char, 256> MakeCaseTable(bool upper)
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 26; ++i) {
        if (upper)
            t['a' + i] = static_cast<unsigned char>('A' + i);
        else
            t['A' + i] = static_cast<unsigned char>('a' + i);
    }
    for (int i = 0; i < 32; ++i) {  // А..Я are 0xC0..0xDF, а..я are 0xE0..0xFF
        if (upper)
            t[0xE0 + i] = static_cast<unsigned char>(0xC0 + i);
        else
            t[0xC0 + i] = static_cast<unsigned char>(0xE0 + i);
    }
    for (const auto& [u, l] : kHighPairs) {
        if (upper)
            t[l] = u;
        else
            t[u] = l;
    }
    return t;
}

constexpr std::array<unsigned char, 256> kUpper = MakeCaseTable(true);
constexpr std::array<unsigned char, 256> kLower = MakeCaseTable(false);

int Compare(std::string_view a, std::string_view b, const unsigned char* table)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        if (table) {
            ca = table[ca];
            cb = table[cb];
        }
        if (ca != cb)
            return ca - cb;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string MapCase(std::string_view text, const std::array<unsigned char, 256>& table)
{
    std::string r(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        r[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
    return r;
}

}  // namespace

QString FromCp1251(std::string_view text)
{
    QString r(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* out = r.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = QChar(DecodeByte(static_cast<unsigned char>(text[i])));
    return r;
}

std::string ToCp1251(const QString& text)
{
    std::string r;
    r.reserve(static_cast<std::size_t>(text.size()));
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode()))
            ++i;  // a character outside the BMP: one '?' for the pair
        const int b = QChar::isSurrogate(c) ? -1 : EncodeChar(c);
        r.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return r;
}

std::string Cp1251(const char* utf8) { return ToCp1251(QString::fromUtf8(utf8)); }

std::string Cp1251(const char8_t* utf8) { return Cp1251(reinterpret_cast<const char*>(utf8)); }

unsigned char AnsiUpperChar(unsigned char c) { return kUpper[c]; }

unsigned char AnsiLowerChar(unsigned char c) { return kLower[c]; }

const unsigned char* AnsiLowerTable() { return kLower.data(); }

std::string AnsiUpperCase(std::string_view text) { return MapCase(text, kUpper); }

std::string AnsiLowerCase(std::string_view text) { return MapCase(text, kLower); }

int AnsiCompareText(std::string_view a, std::string_view b) { return Compare(a, b, kUpper.data()); }

int CompareBytes(std::string_view a, std::string_view b) { return Compare(a, b, nullptr); }
