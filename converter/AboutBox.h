#pragma once
// The About box: its template, its caption and the data record of its
// picture, shown through the dialog library.

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

constexpr int AboutLogoWidth = 100;
constexpr int AboutLogoHeight = 200;
constexpr int AboutBoxWidth = 350;
constexpr int AboutBoxHeight = 250;

// "Version 1.00b [Build 20060807]": the major version in one hexadecimal
// digit, the minor in two, then the build.
std::string AboutVersionText();
// The caption, "О программе " and the product title (code page 1251).
std::string AboutCaption();
// The template: an Ok button, the picture in a group box, the maker's short
// name, the product's name, the version, the rights notice, the web address
// and the support address (code page 1251).
std::string AboutTemplate();
// The picture's record: i32 width 100, i32 height 200, then 100 x 200 colours
// 0x00BBGGRR, rows from the top, each from the left. A logo of another size is
// cut or padded with black to 100 x 200.
std::vector<uint32_t> AboutRecord(const QImage& logo);
