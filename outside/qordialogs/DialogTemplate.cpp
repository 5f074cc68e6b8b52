#include "outside/qordialogs/DialogTemplate.h"

#include "platform/DialogLibrary.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// The arguments of each kind, one letter each: R result, O offset (not
// negative), X Y W H position and size, Z a number not used, C colour, F font
// name, S font size, P style, m M minimum and maximum, T text, and * for any
// number of further texts (the items of a combo box).
struct TKindForm {
    TTemplateKind Kind;
    const char* Keyword;
    const char* Arguments;
};

constexpr std::array<TKindForm, 11> kKinds = {{
    {TTemplateKind::OkButton, "OKBUTTON", "RXYWHZT"},
    {TTemplateKind::CancelButton, "CANCELBUTTON", "RXYWHZT"},
    {TTemplateKind::Label, "LABEL", "XYWHCT"},
    {TTemplateKind::LabelEx, "LABELEX", "XYWHFCSPT"},
    {TTemplateKind::Edit, "EDIT", "OXYWZZZ"},
    {TTemplateKind::NumBox, "NUMBOX", "OXYWZZZmM"},
    {TTemplateKind::ComboBox, "COMBOBOX", "OXYWZZZ*"},
    {TTemplateKind::CheckBox, "CHECKBOX", "OXYWZZT"},
    {TTemplateKind::RadioButton, "RADIOBUTTON", "OXYWZZT"},
    {TTemplateKind::GroupBox, "GROUPBOX", "XYWHZZT"},
    {TTemplateKind::Image, "IMAGE", "OXYWHZ"},
}};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class TParser {
public:
    explicit TParser(std::string_view text) : FText(text) {}

    TTemplateParse Run()
    {
        TTemplateParse result;
        if (FText.size() > DialogTemplateMaxSize) {
            Fail("the template is longer than 16 MiB");
        } else {
            SkipBlanks();
            if (Expect('{') && Elements(result.Elements, 0)) {
                SkipBlanks();
                if (FAt != FText.size())
                    Fail("text after the closing \"}\"");
            }
        }
        result.Ok = FError.empty();
        if (!result.Ok) {
            result.Elements.clear();
            result.Error = FError;
            result.ErrorOffset = FErrorAt;
        }
        return result;
    }

private:
    std::string_view FText;
    size_t FAt = 0;
    std::string FError;
    size_t FErrorAt = 0;

    bool Fail(const std::string& message) { return Fail(message, FAt); }
    bool Fail(const std::string& message, size_t at)
    {
        if (FError.empty()) {
            FError = message;
            FErrorAt = at;
        }
        return false;
    }

    void SkipBlanks()
    {
        while (FAt < FText.size() && IsBlank(FText[FAt]))
            ++FAt;
    }

    bool Expect(char c)
    {
        if (FAt < FText.size() && FText[FAt] == c) {
            ++FAt;
            return true;
        }
        return Fail(std::string("\"") + c + "\" expected");
    }

    // Elements up to and including the "}" that closes them.
    bool Elements(std::vector<TTemplateElement>& out, int depth)
    {
        for (;;) {
            SkipBlanks();
            if (FAt >= FText.size())
                return Fail("\"}\" expected");
            if (FText[FAt] == '}') {
                ++FAt;
                return true;
            }
            TTemplateElement element;
            if (!Element(element, depth))
                return false;
            out.push_back(std::move(element));
        }
    }

    bool Element(TTemplateElement& element, int depth)
    {
        const size_t start = FAt;
        while (FAt < FText.size() && FText[FAt] >= 'A' && FText[FAt] <= 'Z')
            ++FAt;
        const std::string_view keyword = FText.substr(start, FAt - start);
        const auto form = std::find_if(kKinds.begin(), kKinds.end(),
                                       [&](const TKindForm& k) { return keyword == k.Keyword; });
        if (form == kKinds.end())
            return Fail(keyword.empty() ? "an element expected"
                                        : "unknown element \"" + std::string(keyword) + "\"",
                        start);
        element.Kind = form->Kind;
        if (!Expect('('))
            return false;

        std::vector<std::pair<std::string_view, size_t>> arguments;
        if (!Arguments(arguments))
            return false;
        if (!Interpret(element, form->Arguments, arguments, start))
            return false;

        if (element.Kind == TTemplateKind::GroupBox) {
            if (depth + 1 > MaxGroupDepth)
                return Fail("group boxes nested deeper than 16", start);
            SkipBlanks();
            if (!Expect('{'))
                return false;
            return Elements(element.Children, depth + 1);
        }
        return true;
    }

    // The raw arguments between "(" and ")", with their offsets; consumes ")".
    bool Arguments(std::vector<std::pair<std::string_view, size_t>>& out)
    {
        size_t begin = FAt;
        for (; FAt < FText.size(); ++FAt) {
            const char c = FText[FAt];
            if (c == ',' || c == ')') {
                out.emplace_back(FText.substr(begin, FAt - begin), begin);
                begin = FAt + 1;
                if (c == ')') {
                    ++FAt;
                    return true;
                }
            }
        }
        return Fail("\")\" expected");
    }

    bool Number(std::string_view raw, size_t at, int64_t low, int64_t high, int64_t& value)
    {
        size_t i = 0, end = raw.size();
        while (i < end && (raw[i] == ' ' || raw[i] == '\t'))
            ++i;
        while (end > i && (raw[end - 1] == ' ' || raw[end - 1] == '\t'))
            --end;
        const bool negative = i < end && raw[i] == '-';
        if (negative)
            ++i;
        if (i == end)
            return Fail("a number expected", at);
        int64_t magnitude = 0;
        for (; i < end; ++i) {
            if (raw[i] < '0' || raw[i] > '9')
                return Fail("a number expected", at);
            magnitude = magnitude * 10 + (raw[i] - '0');
            if (magnitude > int64_t(1) << 33)  // beyond every range, kept from overflowing
                return Fail("number out of range", at);
        }
        value = negative ? -magnitude : magnitude;
        if (value < low || value > high)
            return Fail(value < 0 && low == 0 ? "negative offset" : "number out of range", at);
        return true;
    }

    bool Interpret(TTemplateElement& e, const char* argumentLetters,
                   const std::vector<std::pair<std::string_view, size_t>>& arguments, size_t start)
    {
        constexpr int64_t kIntLow = std::numeric_limits<int32_t>::min();
        constexpr int64_t kIntHigh = std::numeric_limits<int32_t>::max();
        const std::string_view letters(argumentLetters);
        const bool items = letters.back() == '*';
        const size_t fixed = items ? letters.size() - 1 : letters.size();
        if (arguments.size() < fixed || (!items && arguments.size() > fixed))
            return Fail(std::string(TemplateKeyword(e.Kind)) + " takes " + std::to_string(fixed) +
                            (items ? " or more" : "") + " arguments",
                        start);

        for (size_t k = 0; k < fixed; ++k) {
            const auto [raw, at] = arguments[k];
            const char letter = letters[k];
            if (letter == 'T' || letter == 'F' || letter == 'P') {
                std::string& text = letter == 'T' ? e.Text : letter == 'F' ? e.FontName : e.Style;
                text.assign(raw);
                continue;
            }
            int64_t value = 0;
            // A colour may be written as the unsigned value of a system colour.
            const int64_t high = letter == 'C' ? int64_t(0xFFFFFFFF) : kIntHigh;
            if (!Number(raw, at, letter == 'O' ? 0 : kIntLow, high, value))
                return false;
            const auto v = static_cast<int32_t>(value);
            switch (letter) {
            case 'R':
            case 'O': e.Number = v; break;
            case 'X': e.X = v; break;
            case 'Y': e.Y = v; break;
            case 'W': e.Width = v; break;
            case 'H': e.Height = v; break;
            case 'C': e.Color = static_cast<uint32_t>(value); break;
            case 'S': e.FontSize = v; break;
            case 'm': e.Minimum = v; break;
            case 'M': e.Maximum = v; break;
            default: break;  // Z
            }
        }
        for (size_t k = fixed; k < arguments.size(); ++k)
            e.Items.emplace_back(arguments[k].first);
        return true;
    }
};

}  // namespace

bool TTemplateElement::UsesRecord() const
{
    switch (Kind) {
    case TTemplateKind::Edit:
    case TTemplateKind::NumBox:
    case TTemplateKind::ComboBox:
    case TTemplateKind::CheckBox:
    case TTemplateKind::RadioButton:
    case TTemplateKind::Image: return true;
    case TTemplateKind::GroupBox:
        return std::any_of(Children.begin(), Children.end(),
                           [](const TTemplateElement& c) { return c.UsesRecord(); });
    default: return false;
    }
}

TTemplateParse ParseDialogTemplate(std::string_view text) { return TParser(text).Run(); }

const char* TemplateKeyword(TTemplateKind kind)
{
    for (const TKindForm& form : kKinds)
        if (form.Kind == kind)
            return form.Keyword;
    return "?";
}
