/*
 * Blanks the template's delimiters byte by byte in a copy.
 */
#include "platform/TemplateText.h"

std::string TemplateSafeText(std::string_view text)
{
    std::string safe(text);
    for (char& c : safe)
        if (c == ',' || c == ')' || c == '{' || c == '}')
            c = ' ';
    return safe;
}
