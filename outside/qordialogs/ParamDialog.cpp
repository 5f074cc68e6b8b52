/*
 * Builds a modal Qt dialog from a text template and edits the fields of the caller's raw record in
 * it. ShowParamDialog parses the template, then lets TDialogBuilder create the widgets, fill them
 * from the record, and after the dialog closes write them back if the result is 1. An element's
 * Number is a byte offset into the record for fields and pictures, but the dialog result for
 * buttons. The builder keeps pointers to the parsed elements and to the widgets, so the parse and
 * the dialog must both outlive its last call.
 */
#include "outside/qordialogs/DialogParts.h"
#include "outside/qordialogs/DialogTemplate.h"
#include "outside/qordialogs/QorDialogsLibrary.h"

#include "platform/ControlColor.h"
#include "platform/Cp1251.h"
#include "platform/DialogLibrary.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Positions and sizes are kept within these, so no sum of them overflows.
constexpr int kCoordinateLimit = 32767;
constexpr int kDialogSizeLimit = 4096;
// A TDialogImage larger than this on either side shows as an empty image.
constexpr int64_t kImageSideLimit = 4096;
constexpr int kFontSizeLimit = 200;
// The templates put fields in rows 20 pixels apart: no field is taller.
constexpr int kFieldHeight = 20;

int Coordinate(int32_t v) { return std::clamp<int>(v, -kCoordinateLimit, kCoordinateLimit); }
// Unlike a position, a negative size becomes 0: -5 stays -5 in Coordinate but gives 0 here, while
// 40000 gives 32767 in both.
int Size(int32_t v) { return std::clamp<int>(v, 0, kCoordinateLimit); }

int32_t ReadInt(const unsigned char* at)
{
    // Copied bytewise because a template may put a field at any byte offset, where reading through
    // an int32_t pointer would need alignment.
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void WriteInt(unsigned char* at, int32_t v) { std::memcpy(at, &v, sizeof v); }

// The picture of an IMAGE element: i32 width, i32 height, then width x height
// colours 0x00BBGGRR, rows from the top, each from the left.
QImage ReadImage(const unsigned char* at)
{
    const int64_t width = ReadInt(at), height = ReadInt(at + 4);
    // Checked before any pixel is read, so a refused picture costs only its 8 header bytes. An
    // accepted one needs 8 + 4 x width x height bytes in the record: 32 for 2 x 3.
    if (width <= 0 || height <= 0 || width > kImageSideLimit || height > kImageSideLimit)
        return QImage();
    QImage image(int(width), int(height), QImage::Format_RGB32);
    const unsigned char* pixel = at + 8;
    for (int64_t y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        // The low byte of a colour is red and comes first in memory: 0x00302010 lies as 10 20 30
        // 00 and becomes qRgb(0x10, 0x20, 0x30). The fourth byte is ignored.
        for (int64_t x = 0; x < width; ++x, pixel += 4)
            line[x] = qRgb(pixel[0], pixel[1], pixel[2]);
    }
    return image;
}

// An editing element's widget, in template order.
struct TField {
    const TTemplateElement* Element;
    QWidget* Widget;
};

// Calls go in the order Build, Load, the dialog's run, Store. Load and Store walk only the fields
// that Build has registered.
class TDialogBuilder {
public:
    TDialogBuilder(QDialog& dialog, unsigned char* record, TDialogClose& close)
        : FDialog(dialog)
        , FRecord(record)
        , FClose(close)
    {
    }

    // Recurses through Add for group boxes, so fields are registered depth first in template
    // order. That order decides which radio flag is the first in Load.
    void Build(const std::vector<TTemplateElement>& elements, QWidget* parent)
    {
        for (const TTemplateElement& e : elements)
            Add(e, parent);
    }

    // The result of Esc and the close box: the first cancelling button's number.
    int CancelResult() const { return FCancelResult; }

    // Shows the record's fields in their widgets.
    void Load()
    {
        for (const TField& f : FFields) {
            const TTemplateElement& e = *f.Element;
            unsigned char* at = FRecord + e.Number;
            switch (e.Kind) {
            case TTemplateKind::Edit: {
                // The field may fill all its bytes without a terminating zero, so the search is
                // bounded. In that case the last byte is not shown, which matches the length limit
                // set on the edit.
                const size_t n = strnlen(reinterpret_cast<const char*>(at), DialogEditFieldSize);
                const size_t shown = std::min(n, DialogEditFieldSize - 1);
                static_cast<QLineEdit*>(f.Widget)->setText(
                    FromCp1251(std::string_view(reinterpret_cast<const char*>(at), shown)));
                break;
            }
            case TTemplateKind::NumBox:
                static_cast<QSpinBox*>(f.Widget)->setValue(ReadInt(at));  // clamps
                break;
            case TTemplateKind::ComboBox: {
                auto* box = static_cast<QComboBox*>(f.Widget);
                const int32_t index = ReadInt(at);
                // The -1 has to be set explicitly, since adding items makes item 0 current. An
                // index of 7 in a list of 3 thus shows no choice instead of a wrong one.
                box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
                break;
            }
            case TTemplateKind::CheckBox:
                static_cast<QCheckBox*>(f.Widget)->setChecked(ReadInt(at) != 0);
                break;
            case TTemplateKind::RadioButton: {
                // The first set flag of a group wins.
                auto* radio = static_cast<QRadioButton*>(f.Widget);
                // Checking a button unchecks the others of its exclusive group, so without the
                // checkedButton test the last set flag would win.
                if (ReadInt(at) != 0 && radio->group()->checkedButton() == nullptr)
                    radio->setChecked(true);
                break;
            }
            default: break;
            }
        }
    }

    // Writes the edited values back into the record.
    void Store()
    {
        for (const TField& f : FFields) {
            const TTemplateElement& e = *f.Element;
            unsigned char* at = FRecord + e.Number;
            switch (e.Kind) {
            case TTemplateKind::Edit: {
                const std::string text = ToCp1251(static_cast<QLineEdit*>(f.Widget)->text());
                WriteBounded(reinterpret_cast<char*>(at), DialogEditFieldSize, text);
                break;
            }
            case TTemplateKind::NumBox:
                // Writes what the box shows, even if the user never touched it: with a range of 1
                // to 10, a record value of 50 is loaded as 10 and stored as 10.
                WriteInt(at, static_cast<QSpinBox*>(f.Widget)->value());
                break;
            case TTemplateKind::ComboBox: {
                // An index that showed no item stays as it was unless one was chosen.
                const int index = static_cast<QComboBox*>(f.Widget)->currentIndex();
                if (index >= 0)
                    WriteInt(at, index);
                break;
            }
            case TTemplateKind::CheckBox:
            case TTemplateKind::RadioButton:
                // Flags come back normalised: a check box that held 5 is stored as 1, and a radio
                // group read as 0, 1, 1 is stored as 0, 1, 0.
                WriteInt(at, static_cast<QAbstractButton*>(f.Widget)->isChecked() ? 1 : 0);
                break;
            default: break;
            }
        }
    }

private:
    QDialog& FDialog;
    unsigned char* FRecord;
    TDialogClose& FClose;
    // Holds addresses of elements in the vectors given to Build, which must not be moved or
    // changed while the builder is in use.
    std::vector<TField> FFields;
    // The radio buttons of one container (the dialog or a group box) form one choice.
    std::map<QWidget*, QButtonGroup*> FRadioGroups;
    int FCancelResult = 0;
    // A separate flag, because a cancelling button may itself have the number 0. Without such a
    // button the result of Esc stays 0.
    bool FHaveCancel = false;
    bool FHaveDefault = false;

    // Places the widget at the element's position; a width or height of 0 (or
    // a height the kind does not take) is the widget's own, at most
    // `maxHeight` high.
    static void Place(QWidget* w, const TTemplateElement& e, bool takesHeight,
                      int maxHeight = kCoordinateLimit)
    {
        // The hint depends on text, font and items, so callers set those before placing. An edit
        // with a hint of 26 and a template Height of 40 gets 20: the hint is capped and the Height
        // not taken.
        QSize size = w->sizeHint();
        size.setHeight(std::min(size.height(), maxHeight));
        if (e.Width > 0)
            size.setWidth(Size(e.Width));
        if (takesHeight && e.Height > 0)
            size.setHeight(Size(e.Height));
        w->setGeometry(Coordinate(e.X), Coordinate(e.Y), size.width(), size.height());
    }

    void Field(const TTemplateElement& e, QWidget* w) { FFields.push_back({&e, w}); }

    QLabel* Label(const TTemplateElement& e, QWidget* parent)
    {
        auto* label = new QLabel(parent);
        // Keeps QLabel from detecting markup in the template's text and rendering it as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(FromCp1251(e.Text));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ControlColorToQColor(e.Color));
        label->setPalette(palette);
        return label;
    }

    void Add(const TTemplateElement& e, QWidget* parent)
    {
        switch (e.Kind) {
        case TTemplateKind::OkButton:
        case TTemplateKind::CancelButton: {
            auto* button = new QPushButton(FromCp1251(e.Text), parent);
            CloseOnClick(FDialog, button, e.Number, FClose);
            // Buttons inside group boxes count too, at the place where their box stands in the
            // template.
            if (e.Kind == TTemplateKind::CancelButton && !FHaveCancel) {
                FHaveCancel = true;
                FCancelResult = e.Number;
            }
            if (e.Kind == TTemplateKind::OkButton && !FHaveDefault) {
                FHaveDefault = true;
                button->setDefault(true);
            }
            Place(button, e, true);
            break;
        }
        case TTemplateKind::Label: Place(Label(e, parent), e, true); break;
        case TTemplateKind::LabelEx: {
            QLabel* label = Label(e, parent);
            QFont font = label->font();
            if (!e.FontName.empty())
                font.setFamily(FromCp1251(e.FontName));
            if (e.FontSize > 0)
                font.setPointSize(std::min(e.FontSize, kFontSizeLimit));
            // The comparison is exact: any other style, the empty one included, gives a font that
            // is not bold.
            font.setBold(e.Style == "BOLD");
            label->setFont(font);
            Place(label, e, true);
            break;
        }
        case TTemplateKind::Edit: {
            auto* edit = new QLineEdit(parent);
            // Leaves one byte of the field for the terminating zero; code page 1251 takes one byte
            // per character.
            edit->setMaxLength(int(DialogEditFieldSize - 1));
            Place(edit, e, false, kFieldHeight);
            Field(e, edit);
            break;
        }
        case TTemplateKind::NumBox: {
            auto* box = new QSpinBox(parent);
            // Bounds given in reverse are put in order: 10 and 1 give the range 1 to 10, where
            // setRange would otherwise allow only 10.
            box->setRange(std::min(e.Minimum, e.Maximum), std::max(e.Minimum, e.Maximum));
            Place(box, e, false, kFieldHeight);
            Field(e, box);
            break;
        }
        case TTemplateKind::ComboBox: {
            auto* box = new QComboBox(parent);
            for (const std::string& item : e.Items)
                box->addItem(FromCp1251(item));
            Place(box, e, false, kFieldHeight);
            Field(e, box);
            break;
        }
        case TTemplateKind::CheckBox: {
            auto* box = new QCheckBox(FromCp1251(e.Text), parent);
            Place(box, e, false, kFieldHeight);
            Field(e, box);
            break;
        }
        case TTemplateKind::RadioButton: {
            auto* radio = new QRadioButton(FromCp1251(e.Text), parent);
            // A reference to the map's slot, null on first use, so the new group is remembered for
            // the container's later radio buttons. The container owns the group.
            QButtonGroup*& group = FRadioGroups[parent];
            if (group == nullptr)
                group = new QButtonGroup(parent);
            group->addButton(radio);
            Place(radio, e, false, kFieldHeight);
            Field(e, radio);
            break;
        }
        case TTemplateKind::GroupBox: {
            auto* box = new QGroupBox(FromCp1251(e.Text), parent);
            // Children are positioned relative to the box, and nothing enlarges it for them
            // afterwards.
            Place(box, e, true);
            Build(e.Children, box);
            break;
        }
        case TTemplateKind::Image: {
            // Read only: shown from the record, never written back.
            auto* picture = new QLabel(parent);
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // Read during Build, not Load, so the record must already be filled when the widgets
            // are made.
            const QImage image = ReadImage(FRecord + e.Number);
            if (!image.isNull())
                picture->setPixmap(QPixmap::fromImage(image));
            // The picture's own size stands where the element gives none.
            picture->setGeometry(Coordinate(e.X), Coordinate(e.Y),
                                 e.Width > 0 ? Size(e.Width) : image.width(),
                                 e.Height > 0 ? Size(e.Height) : image.height());
            break;
        }
        }
    }
};

bool AnyUsesRecord(const std::vector<TTemplateElement>& elements)
{
    // False for an empty list, so a template without elements accepts a null record.
    return std::any_of(elements.begin(), elements.end(),
                       [](const TTemplateElement& e) { return e.UsesRecord(); });
}

}  // namespace

int ShowParamDialog(const char* caption, const char* dialogTemplate, void* record, int width,
                    int height)
{
    if (!CanShowWindows())
        return -1;
    const char* text = dialogTemplate != nullptr ? dialogTemplate : "";
    // Reads at most one byte past the limit, so an overlong text still differs in length from one
    // that just fits.
    const size_t length = strnlen(text, DialogTemplateMaxSize + 1);
    const TTemplateParse parse = ParseDialogTemplate(std::string_view(text, length));
    if (!parse.Ok)
        return -1;
    if (record == nullptr && AnyUsesRecord(parse.Elements))
        return -1;

    QDialog dialog(DialogOwner());
    dialog.setWindowTitle(CallerText(caption));
    // Set before Build because the widgets inherit this font and Place measures their hints with
    // it.
    dialog.setFont(DialogFont());
    TDialogClose close;
    TDialogBuilder builder(dialog, static_cast<unsigned char*>(record), close);
    builder.Build(parse.Elements, &dialog);
    builder.Load();
    // A size of 0 or less holds every element with a margin.
    const QRect content = dialog.childrenRect();
    // QRect::right() is the last covered pixel: an element at x 10, 100 wide, gives 109, so the
    // dialog is 120 wide with 10 pixels free. Elements lying wholly at negative positions could
    // give less than 1, hence the lower bound.
    dialog.setFixedSize(width > 0 ? std::min(width, kDialogSizeLimit)
                                  : std::clamp(content.right() + 11, 1, kDialogSizeLimit),
                        height > 0 ? std::min(height, kDialogSizeLimit)
                                   : std::clamp(content.bottom() + 11, 1, kDialogSizeLimit));
    dialog.exec();
    // Returns before the result is compared with 1, so Esc and the close box leave the record
    // unchanged whatever number CancelResult gives.
    if (!close.ByButton)
        return builder.CancelResult();
    // The number decides, not the button's kind: an OkButton with another number closes without
    // storing.
    if (close.Result == 1)
        builder.Store();
    return close.Result;
}
