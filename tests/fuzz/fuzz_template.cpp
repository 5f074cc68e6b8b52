// The dialog template parser. Besides not crashing: whatever it accepts is
// well formed (group boxes at most 16 deep, no "," or ")" in a text, offsets
// not negative) and, written back as a template, parses to the same elements.
#include "FuzzSeeds.h"

#include "DialogTemplates.h"

#include "outside/qordialogs/DialogTemplate.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Checks the dialog template parser on arbitrary text by parsing, testing the elements, writing
// them out and parsing again. Check and Write both recurse through the children of group boxes,
// and the first broken rule ends the process with the input printed. Refused input has rules of
// its own and goes no further.
void Fail(const char* what, std::string_view input)
{
    // The view has no terminating zero, so its length is passed as the precision; printing still
    // stops at a zero byte inside it.
    std::fprintf(stderr, "%s; input: %.*s\n", what, int(input.size()), input.data());
    std::abort();
}

std::string N(int64_t v) { return std::to_string(v); }

// Appends one braced block. The argument order of each kind must match what the parser expects,
// and the literal zeros fill positions for which nothing is taken from the element.
void Write(const std::vector<TTemplateElement>& elements, std::string& out)
{
    out += "{";
    for (const TTemplateElement& e : elements) {
        out += TemplateKeyword(e.Kind);
        out += "(";
        // Ends in a comma so that the next argument can follow directly; kinds with a number put
        // it in front of this pair.
        const std::string at = N(e.X) + "," + N(e.Y) + ",";
        switch (e.Kind) {
        case TTemplateKind::OkButton:
        case TTemplateKind::CancelButton:
            out += N(e.Number) + "," + at + N(e.Width) + "," + N(e.Height) + ",0," + e.Text;
            break;
        case TTemplateKind::Label:
            out += at + N(e.Width) + "," + N(e.Height) + "," + N(e.Color) + "," + e.Text;
            break;
        case TTemplateKind::LabelEx:
            out += at + N(e.Width) + "," + N(e.Height) + "," + e.FontName + "," + N(e.Color) + "," +
                   N(e.FontSize) + "," + e.Style + "," + e.Text;
            break;
        case TTemplateKind::Edit: out += N(e.Number) + "," + at + N(e.Width) + ",0,0,0"; break;
        case TTemplateKind::NumBox:
            out +=
                N(e.Number) + "," + at + N(e.Width) + ",0,0,0," + N(e.Minimum) + "," + N(e.Maximum);
            break;
        case TTemplateKind::ComboBox:
            out += N(e.Number) + "," + at + N(e.Width) + ",0,0,0";
            for (const std::string& item : e.Items)
                out += "," + item;
            break;
        case TTemplateKind::CheckBox:
        case TTemplateKind::RadioButton:
            out += N(e.Number) + "," + at + N(e.Width) + ",0,0," + e.Text;
            break;
        case TTemplateKind::GroupBox:
            out += at + N(e.Width) + "," + N(e.Height) + ",0,0," + e.Text;
            break;
        case TTemplateKind::Image:
            out += N(e.Number) + "," + at + N(e.Width) + "," + N(e.Height) + ",0";
            break;
        }
        out += ")";
        // The children's block follows the closing parenthesis, and a box without children still
        // gets "{}".
        if (e.Kind == TTemplateKind::GroupBox)
            Write(e.Children, out);
    }
    out += "}";
}

// depth is the number of group boxes around these elements, 0 at the top. With a limit of 16, a
// box at depth 15 passes and one at 16 fails before its children are visited.
void Check(const std::vector<TTemplateElement>& elements, int depth, std::string_view input)
{
    for (const TTemplateElement& e : elements) {
        if (e.Kind == TTemplateKind::GroupBox && depth + 1 > MaxGroupDepth)
            Fail("group boxes too deep", input);
        if (e.UsesRecord() && e.Kind != TTemplateKind::GroupBox && e.Number < 0)
            Fail("negative offset", input);
        // Either character would end the text early once written out, shifting the arguments after
        // it.
        for (const std::string* text : {&e.Text, &e.FontName, &e.Style})
            if (text->find_first_of(",)") != std::string::npos)
                Fail("a delimiter in a text", input);
        Check(e.Children, depth + 1, input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const TTemplateParse parse = ParseDialogTemplate(input);
    if (!parse.Ok) {
        // An error offset equal to size is accepted, as a template can break off at its very end.
        if (!parse.Elements.empty() || parse.Error.empty() || parse.ErrorOffset > size)
            Fail("a refused template with elements or without its reason", input);
        return 0;
    }
    Check(parse.Elements, 0, input);
    std::string written;
    Write(parse.Elements, written);
    const TTemplateParse again = ParseDialogTemplate(written);
    // Elements are compared, not bytes: spacing and the arguments written as zeros may differ from
    // the input.
    if (!again.Ok || !(again.Elements == parse.Elements))
        Fail("written back, the template parses differently", input);
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    using namespace SystemDialogs;
    // Besides real dialogs, these cover an empty block, spaces around arguments, an empty last
    // text, nested boxes, and 2147483663, which is 2^31 + 15 and too large for a signed 32-bit
    // integer.
    const std::string texts[] = {
        OffsetTemplate(),
        KeyNameTemplate(),
        ExportTemplate({Cp1251("Слой 1"), Cp1251("Здания")}),
        ExportTemplate({}),
        AboutTemplate(),
        "{}",
        " { LABEL( -1 , 2 ,0,0, 2147483663 , a b ) CHECKBOX(4,0,0,0,0,0,) }",
        "{GROUPBOX(0,0,9,9,0,0,g){GROUPBOX(0,0,9,9,0,0,h){EDIT(0,0,0,0,0,0,0)}}}",
    };
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string& t : texts)
        seeds.emplace_back(t.begin(), t.end());
    return seeds;
}
