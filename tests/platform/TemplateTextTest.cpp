/*
 * Checks that TemplateSafeText turns each comma, closing parenthesis and brace into one blank and
 * keeps the other characters, an opening parenthesis among them.
 */
#include "platform/TemplateText.h"
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <string>

TEST(TemplateText, DelimitersOfTheTemplateLanguageBecomeBlanks)
{
    const struct {
        // Held as std::string, since a text may contain a zero byte, at which a C string would
        // end.
        std::string Text, Safe;
    } cases[] = {
        {"", ""},
        {Cp1251("Слой 1"), Cp1251("Слой 1")},
        {"a,b", "a b"},
        {"f(x)", "f(x "},
        {"{group}", " group "},
        {",,)){{}}", "        "},
        // Everything else stays, blanks, colons, points and brackets included.
        {" Имя: [1.5]; \"q\" ", " Имя: [1.5]; \"q\" "},
        {std::string("a\0,b", 4), std::string("a\0 b", 4)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemplateSafeText(c.Text), c.Safe) << c.Text;
}
