/*
 * Turns the constants below into the About box's version text, caption, template and picture
 * record. The functions share no changing state, so they can be called in any order. Texts are
 * written here as UTF-8 and pass through Text to code page 1251 before they are joined.
 */
#include "converter/AboutBox.h"

#include "platform/Cp1251.h"

#include <cstdio>

namespace {

constexpr int MajorVersion = 1;
constexpr int MinorVersion = 0;
constexpr int BuildNumber = 20060807;

// The texts that name the program. A template text can hold neither ",",
// ")", "{" nor "}".
constexpr char8_t ShortName[] = u8"Urbano";
constexpr char8_t ProductName[] = u8"Ovrena";
constexpr char8_t ProductTitle[] = u8"Ovrena: схемы сетей в карты";
constexpr char8_t RightsNotice[] = u8"© 2026 проект Urbano";
constexpr char8_t WebAddress[] = u8"https://urbano.example.org";
constexpr char8_t SupportAddress[] = u8"urbano@example.org";

std::string Text(const char8_t* utf8) { return Cp1251(utf8); }

}  // namespace

std::string AboutVersionText()
{
    char text[64];
    // The version numbers print in hexadecimal: a MinorVersion of 16 would show as "1.10b". Only
    // the build is decimal.
    std::snprintf(text, sizeof text, "Version %X.%02Xb [Build %d]", MajorVersion, MinorVersion,
                  BuildNumber);
    return text;
}

std::string AboutCaption() { return Text(u8"О программе ") + Text(ProductTitle); }

std::string AboutTemplate()
{
    std::string t = "{";
    t += "CANCELBUTTON(1,200,180,70,25,0,Ok)";
    t += "GROUPBOX(10,4,106,211,0,0,) { IMAGE(0,3,8,100,200,0) }";
    t += "LABELEX(132,10,0,0,Arial Black,0,10,BOLD," + Text(ShortName) + ")";
    t += "LABELEX(130,15,0,0,Arial Black,0,25,BOLD," + Text(ProductName) + ")";
    t += "LABEL(130,80,0,0,0," + AboutVersionText() + ")";
    t += "LABEL(130,100,0,0,0," + Text(RightsNotice) + ")";
    t += "LABEL(130,120,0,0,16711680," + Text(WebAddress) + ")";
    t += "LABEL(130,140,0,0,0,Technical support: )";
    t += "LABEL(230,140,0,0,16711680," + Text(SupportAddress) + ")";
    t += " }";
    return t;
}

std::vector<uint32_t> AboutRecord(const QImage& logo)
{
    // The zero fill is the black padding: the loops below write just the pixels the logo has, and
    // none for a null image.
    std::vector<uint32_t> record(2 + AboutLogoWidth * AboutLogoHeight, 0);
    record[0] = AboutLogoWidth;
    record[1] = AboutLogoHeight;
    // Gives 32-bit QRgb pixels whatever the logo's own format, which the cast below relies on. Red
    // then moves to the low byte: 0xFFFF0000 is stored as 0x000000FF.
    const QImage rgb = logo.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < AboutLogoHeight && y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < AboutLogoWidth && x < rgb.width(); ++x)
            record[2 + y * AboutLogoWidth + x] = uint32_t(qRed(line[x])) |
                                                 uint32_t(qGreen(line[x])) << 8 |
                                                 uint32_t(qBlue(line[x])) << 16;
    }
    return record;
}
