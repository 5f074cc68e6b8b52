/*
 * Checks ParseDialogTemplate by writing the element tree it returns as lines of text and comparing
 * them with expected lines. Parsed runs the parser and hands the tree to Describe, which walks it
 * depth first, so that nesting shows as indentation and a mismatch can be read directly. Tables of
 * cases cover the system's own templates, other forms the language accepts and templates that must
 * be rejected. The last test asks the parsed elements which of them use the record.
 */
#include "outside/qordialogs/DialogTemplate.h"

#include "platform/Cp1251.h"
#include "platform/DialogLibrary.h"

#include "DialogTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace SystemDialogs;

// Parsed texts are CP1251 bytes while the expected lines are UTF-8 literals, so texts, items and
// font names pass through here before they are compared.
std::string U(const std::string& cp1251) { return FromCp1251(cp1251).toStdString(); }

// The kinds named here carry no text. Leaving their brackets out keeps them apart from an element
// whose text is empty, such as the About box's group box, which ends in [].
bool HasText(TTemplateKind kind)
{
    return kind != TTemplateKind::Edit && kind != TTemplateKind::NumBox &&
           kind != TTemplateKind::ComboBox && kind != TTemplateKind::Image;
}

// One line per element, children indented: kind, number, position and size,
// then what the kind carries, texts in brackets (UTF-8).
void Describe(const std::vector<TTemplateElement>& elements, const std::string& indent,
              std::vector<std::string>& out)
{
    for (const TTemplateElement& e : elements) {
        std::string line = indent + TemplateKeyword(e.Kind) + " " + std::to_string(e.Number) +
                           " @" + std::to_string(e.X) + "," + std::to_string(e.Y) + " " +
                           std::to_string(e.Width) + "x" + std::to_string(e.Height);
        // A LABELEX passes through this branch, the font branch and the text branch, which fixes
        // the order of its parts: colour, font, text.
        if (e.Kind == TTemplateKind::Label || e.Kind == TTemplateKind::LabelEx)
            line += " colour " + std::to_string(e.Color);
        if (e.Kind == TTemplateKind::LabelEx)
            line += " font [" + U(e.FontName) + "] " + std::to_string(e.FontSize) + " [" +
                    U(e.Style) + "]";
        if (e.Kind == TTemplateKind::NumBox)
            line += " " + std::to_string(e.Minimum) + ".." + std::to_string(e.Maximum);
        if (e.Kind == TTemplateKind::ComboBox) {
            // The word is written even when there are no items, so a combo box without items ends
            // in "items" and one with a single empty item in "items []".
            line += " items";
            for (const std::string& item : e.Items)
                line += " [" + U(item) + "]";
        }
        if (HasText(e.Kind))
            line += " [" + U(e.Text) + "]";
        out.push_back(line);
        // Children follow directly after their parent, two blanks deeper, so the order of the
        // lines is the order in which the elements stand in the template.
        Describe(e.Children, indent + "  ", out);
    }
}

std::vector<std::string> Parsed(const std::string& text)
{
    const TTemplateParse parse = ParseDialogTemplate(text);
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void. After a failed parse the comparison in the caller still runs.
    EXPECT_TRUE(parse.Ok) << parse.Error << " at " << parse.ErrorOffset;
    std::vector<std::string> lines;
    Describe(parse.Elements, "", lines);
    return lines;
}

// The export dialog's elements with the given combo box.
std::vector<std::string> ExportElements(const std::string& combo)
{
    // For the input fields the number after the keyword is an offset: the number boxes stand at
    // 268 to 280 and the radio buttons at 284 to 292, 4 apart. The EDIT at 12 has 256 bytes before
    // the next field at 268, the same distance as between the two EDITs of the identifier and name
    // template.
    return {"OKBUTTON 1 @85,210 70x20 [Ok]",
            "CANCELBUTTON 2 @165,210 70x20 [Cancel]",
            "LABEL 0 @10,10 0x0 colour 0 [Название карты: ]",
            "EDIT 12 @100,8 180x0",
            "LABEL 0 @10,30 0x0 colour 0 [Слой поиска: ]",
            combo,
            "CHECKBOX 0 @10,60 280x0 [Создать файл списка карт]",
            "GROUPBOX 0 @5,90 310x65 [Экспортируемый блок]",
            "  LABEL 0 @5,15 0x0 colour 0 [X: ]",
            "  NUMBOX 268 @50,15 100x0 -2000000000..2000000000",
            "  LABEL 0 @160,15 0x0 colour 0 [Y: ]",
            "  NUMBOX 272 @205,15 100x0 -2000000000..2000000000",
            "  LABEL 0 @5,35 0x0 colour 0 [Ширина: ]",
            "  NUMBOX 276 @50,35 100x0 -2000000000..2000000000",
            "  LABEL 0 @160,35 0x0 colour 0 [Высота: ]",
            "  NUMBOX 280 @205,35 100x0 -2000000000..2000000000",
            "GROUPBOX 0 @5,160 310x40 [Цвет фона]",
            "  RADIOBUTTON 284 @5,15 0x0 [Черный]",
            "  RADIOBUTTON 288 @105,15 0x0 [Серый]",
            "  RADIOBUTTON 292 @205,15 80x0 [Белый]"};
}

// One template and the lines Parsed must give for it, shared by the system templates and the
// accepted forms. Name only labels a failure.
struct TSystemCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Elements;
};

TEST(DialogTemplate, SystemTemplates)
{
    const std::vector<TSystemCase> cases = {
        {"offset",
         OffsetTemplate(),
         {"OKBUTTON 1 @85,65 70x20 [Ok]", "CANCELBUTTON 2 @165,65 70x20 [Cancel]",
          // The label texts keep their trailing blank; the second label follows
          // the number box with no blank between them.
          "LABEL 0 @10,10 0x0 colour 0 [Горизонтальное смещение: ]",
          "NUMBOX 0 @170,10 100x0 -100..100",
          "LABEL 0 @10,30 0x0 colour 0 [Вертикальное смещение: ]",
          "NUMBOX 4 @170,30 100x0 -100..100"}},
        {"identifier and name",
         KeyNameTemplate(),
         {"OKBUTTON 1 @115,60 70x20 [Ok]", "LABEL 0 @10,10 0x0 colour 0 [Идентификатор: ]",
          "EDIT 0 @100,10 170x0", "LABEL 0 @10,30 0x0 colour 0 [Имя: ]", "EDIT 256 @100,30 170x0"}},
        {"export", ExportTemplate({Cp1251("Слой 1"), Cp1251("Здания и сооружения")}),
         ExportElements("COMBOBOX 4 @100,28 180x0 items [Слой 1] [Здания и сооружения]")},
        // The combo box's arguments end right after its seventh.
        {"export of a page without layers", ExportTemplate({}),
         ExportElements("COMBOBOX 4 @100,28 180x0 items")},
        {"About box",
         AboutTemplate(),
         {"CANCELBUTTON 1 @200,180 70x25 [Ok]", "GROUPBOX 0 @10,4 106x211 []",
          "  IMAGE 0 @3,8 100x200",
          "LABELEX 0 @132,10 0x0 colour 0 font [Arial Black] 10 [BOLD] [Urbano]",
          "LABELEX 0 @130,15 0x0 colour 0 font [Arial Black] 25 [BOLD] [Ovrena]",
          "LABEL 0 @130,80 0x0 colour 0 [Version 1.00b [Build 20060807]]",
          "LABEL 0 @130,100 0x0 colour 0 [Copyright 2006 Urbano]",
          "LABEL 0 @130,120 0x0 colour 16711680 [www.urbano.example]",
          "LABEL 0 @130,140 0x0 colour 0 [Technical support: ]",
          "LABEL 0 @230,140 0x0 colour 16711680 [help@urbano.example]"}},
    };
    for (const TSystemCase& c : cases)
        EXPECT_EQ(Parsed(c.Text), c.Elements) << c.Name;
}

// Blanks, nesting and number forms the language allows.
TEST(DialogTemplate, AcceptedForms)
{
    std::string deepest;
    // Opens exactly as many group boxes as the limit allows, with one label in the innermost. The
    // closing run has one brace for each box, and the outer pair belongs to the template itself.
    for (int k = 0; k < MaxGroupDepth; ++k)
        deepest += "GROUPBOX(1,1,9,9,0,0,g" + std::to_string(k) + "){";
    deepest = "{" + deepest + "LABEL(0,0,0,0,0,in)" + std::string(MaxGroupDepth, '}') + "}";
    std::vector<std::string> deepestLines;
    // Box k stands 2 * k blanks in, matching the indent Describe adds at each level: g0 has none,
    // and with a limit of 16 the label inside g15 has 32.
    for (int k = 0; k < MaxGroupDepth; ++k)
        deepestLines.push_back(std::string(2 * k, ' ') + "GROUPBOX 0 @1,1 9x9 [g" +
                               std::to_string(k) + "]");
    deepestLines.push_back(std::string(2 * MaxGroupDepth, ' ') + "LABEL 0 @0,0 0x0 colour 0 [in]");

    // A text ends at "," or ")", so braces and blanks inside it are kept as they are. Colours and
    // element numbers have different ranges: the colour 2147483663 is accepted, while 2147483647
    // is the highest element number and 2147483648 is among the rejected templates.
    const std::vector<TSystemCase> cases = {
        {"empty", "{}", {}},
        {"blanks and line breaks around everything",
         " \t{ \r\n LABEL(1,2,0,0,0,a)\n} \n",
         {"LABEL 0 @1,2 0x0 colour 0 [a]"}},
        {"blanks around numbers; a text keeps its leading and trailing blanks",
         "{LABEL( 1 ,\t-2 ,0,0, 255 ,  two words  )}",
         {"LABEL 0 @1,-2 0x0 colour 255 [  two words  ]"}},
        {"empty texts and an empty combo item",
         "{CHECKBOX(8,0,0,0,0,0,)COMBOBOX(0,0,0,0,0,0,0,,x)}",
         {"CHECKBOX 8 @0,0 0x0 []", "COMBOBOX 0 @0,0 0x0 items [] [x]"}},
        {"a system colour written unsigned",
         "{LABEL(0,0,0,0,2147483663,t)}",
         {"LABEL 0 @0,0 0x0 colour 2147483663 [t]"}},
        {"braces inside a text are text",
         "{LABEL(0,0,0,0,0,{a})}",
         {"LABEL 0 @0,0 0x0 colour 0 [{a}]"}},
        {"the number range's ends",
         "{NUMBOX(2147483647,0,0,0,0,0,0,-2147483648,2147483647)}",
         {"NUMBOX 2147483647 @0,0 0x0 -2147483648..2147483647"}},
        {"group boxes 16 deep", deepest, deepestLines},
    };
    for (const TSystemCase& c : cases)
        EXPECT_EQ(Parsed(c.Text), c.Elements) << c.Name;
}

TEST(DialogTemplate, RejectedTemplates)
{
    std::string tooDeep;
    // The "<=" makes one box more than the limit. All braces are closed below, so the depth is the
    // only reason to reject the text.
    for (int k = 0; k <= MaxGroupDepth; ++k)
        tooDeep += "GROUPBOX(1,1,9,9,0,0,g){";
    tooDeep = "{" + tooDeep + std::string(MaxGroupDepth + 1, '}') + "}";
    // Valid all through, but one byte longer than a template may be.
    std::string tooLong = "{LABEL(0,0,0,0,0,";
    // The filling brings the text to one byte below the limit, and the two bytes of ")}" then take
    // it to one above.
    tooLong += std::string(DialogTemplateMaxSize - tooLong.size() - 1, 'x') + ")}";
    ASSERT_EQ(tooLong.size(), DialogTemplateMaxSize + 1);

    // Why names the rule a text breaks and is printed on a failure. The parser's own message only
    // has to be present; its wording and offset are not compared.
    const struct {
        std::string Text;
        const char* Why;
    } cases[] = {
        {"", "empty"},
        {"LABEL(0,0,0,0,0,a)", "no braces"},
        {"{LABEL(0,0,0,0,0,a)", "missing \"}\""},
        {"{LABEL(0,0,0,0,0,a}", "missing \")\""},
        {"{LABEL(0,0,0,0,0,a) OKBUTTON}", "keyword without arguments"},
        {"{BUTTON(1,0,0,0,0,0,Ok)}", "unknown keyword"},
        {"{label(0,0,0,0,0,a)}", "keywords are capitals"},
        {"{LABEL (0,0,0,0,0,a)}", "a blank before \"(\""},
        {"{EDIT(x,1,2,3,0,0,0)}", "text where a number stands"},
        {"{NUMBOX(0,1,2,3,0,0,0,-1O0,100)}", "a letter in a number"},
        {"{EDIT(,1,2,3,0,0,0)}", "an empty number"},
        {"{EDIT(1 2,1,2,3,0,0,0)}", "two numbers in one argument"},
        {"{EDIT(-4,1,2,3,0,0,0)}", "negative offset"},
        {"{IMAGE(-1,0,0,0,0,0)}", "negative image offset"},
        {"{EDIT(2147483648,1,2,3,0,0,0)}", "offset beyond 32 bits"},
        {"{LABEL(0,0,0,0,4294967296,a)}", "colour beyond 32 bits"},
        {"{LABEL(99999999999999999999,0,0,0,0,a)}", "a very long number"},
        {"{NUMBOX(0,1,2,3,0,0,0,-100)}", "too few arguments"},
        {"{LABEL(0,0,0,0,0,a,b)}", "a \",\" in a text"},
        {"{LABEL(0,0,0,0,0,a)b)}", "a \")\" in a text"},
        {"{GROUPBOX(0,0,9,9,0,0,g) LABEL(0,0,0,0,0,a)}", "group box without \"{\""},
        {"{GROUPBOX(0,0,9,9,0,0,g) {LABEL(0,0,0,0,0,a)}", "group box not closed"},
        {tooDeep, "group boxes 17 deep"},
        {"{LABEL(0,0,0,0,0,a)} x", "text after the closing \"}\""},
        {"{} }", "a second closing brace"},
        {tooLong, "longer than 16 MiB"},
    };
    for (const auto& c : cases) {
        const TTemplateParse parse = ParseDialogTemplate(c.Text);
        EXPECT_FALSE(parse.Ok) << c.Why;
        EXPECT_FALSE(parse.Error.empty()) << c.Why;
        // Elements read before the error must not be handed out either: in the row with the bare
        // OKBUTTON a complete label comes first.
        EXPECT_TRUE(parse.Elements.empty()) << c.Why;
    }
}

TEST(DialogTemplate, WhichElementsUseTheRecord)
{
    const TTemplateParse parse = ParseDialogTemplate(
        "{OKBUTTON(1,0,0,0,0,0,a)LABEL(0,0,0,0,0,b)GROUPBOX(0,0,0,0,0,0,c){LABEL(0,0,0,0,0,d)}"
        "GROUPBOX(0,0,0,0,0,0,e){GROUPBOX(0,0,0,0,0,0,f){IMAGE(0,0,0,0,0,0)}}EDIT(0,0,0,0,0,0,0)}");
    ASSERT_TRUE(parse.Ok);
    std::vector<bool> uses;
    // Only the five top-level elements are asked, so a group box has to answer for what it holds.
    for (const TTemplateElement& e : parse.Elements)
        uses.push_back(e.UsesRecord());
    // Group c holds just a label and does not use the record; group e does, through the image two
    // levels down. The OK button does not, although its number is 1, and the EDIT does, although
    // its number is 0.
    EXPECT_EQ(uses, (std::vector<bool>{false, false, false, true, true}));
}

}  // namespace
