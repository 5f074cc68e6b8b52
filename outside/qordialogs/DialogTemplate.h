#pragma once
// The dialog template language: one text that describes a dialog's controls
// and where each control keeps its value in a data record.
//
//   "{" elements "}"
//   element   = KEYWORD "(" argument { "," argument } ")"
//   GROUPBOX  = "GROUPBOX(" x, y, width, height, 0, 0, caption ")" "{" elements "}"
//
// Blanks (space, tab, line breaks) may stand between elements, around the
// outer braces and around numbers; none between a keyword and its "(". Numbers
// are decimal integers, possibly negative. Texts are bare, without quotes: every
// byte up to the next "," or ")" (blanks included, leading and trailing ones
// too), so a text can hold neither. Positions and sizes are pixels within the
// dialog, or within the group box for its children.
//
// The arguments of each kind, in order ("0": a number the templates write as 0,
// read and not used):
//   OKBUTTON, CANCELBUTTON  result, x, y, width, height, 0, caption
//   LABEL                   x, y, width, height, text colour, text
//   LABELEX                 x, y, width, height, font name, text colour, font size
//                           (points), style ("BOLD" or anything else), text
//   EDIT                    offset, x, y, width, 0, 0, 0
//   NUMBOX                  offset, x, y, width, 0, 0, 0, minimum, maximum
//   COMBOBOX                offset, x, y, width, 0, 0, 0 { "," item }
//   CHECKBOX, RADIOBUTTON   offset, x, y, width, 0, 0, caption
//   GROUPBOX                x, y, width, height, 0, 0, caption
//   IMAGE                   offset, x, y, width, height, 0
//
// The offset of an editing element (and of IMAGE) is the byte offset of its
// field in the data record; it may not be negative. Group boxes nest at most
// MaxGroupDepth deep.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TTemplateKind {
    OkButton,
    CancelButton,
    Label,
    LabelEx,
    Edit,
    NumBox,
    ComboBox,
    CheckBox,
    RadioButton,
    GroupBox,
    Image
};

struct TTemplateElement {
    TTemplateKind Kind = TTemplateKind::Label;
    // Buttons: the result the dialog returns when the button closes it; editing
    // elements and IMAGE: the field's byte offset in the record; 0 otherwise.
    int32_t Number = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // LABEL, LABELEX: the text colour (0x00BBGGRR or a system colour).
    uint32_t Color = 0;
    // LABELEX: font family, size in points and style.
    std::string FontName;
    int32_t FontSize = 0;
    std::string Style;
    // NUMBOX: the range, as written.
    int32_t Minimum = 0;
    int32_t Maximum = 0;
    // Button, check box, radio button and group box captions, label texts.
    std::string Text;
    // COMBOBOX: the item texts.
    std::vector<std::string> Items;
    // GROUPBOX: the elements inside it.
    std::vector<TTemplateElement> Children;

    // Whether the element reads or writes a field of the data record.
    bool UsesRecord() const;
    friend bool operator==(const TTemplateElement&, const TTemplateElement&) = default;
};

constexpr int MaxGroupDepth = 16;

struct TTemplateParse {
    bool Ok = false;
    std::vector<TTemplateElement> Elements;
    // When not Ok: what is wrong and the byte offset where it was found.
    std::string Error;
    size_t ErrorOffset = 0;
};

// Parses a template (code page 1251 bytes). A text longer than
// DialogTemplateMaxSize (platform/DialogLibrary.h) is refused.
TTemplateParse ParseDialogTemplate(std::string_view text);

// The keyword of a kind, e.g. "NUMBOX".
const char* TemplateKeyword(TTemplateKind kind);
