/*
 * Lets any text stand in the box and parses it only when Value is called. Each change of the text,
 * typed or set, reaches OnChange, and Value itself can cause one when it replaces an unreadable
 * text.
 */
#include "map/controls/SpinEdit.h"

#include "platform/Cp1251.h"
#include "platform/SysUtils.h"

#include <QLineEdit>

#include <algorithm>

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    lineEdit()->setText("0");
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange();
    });
}

void TSpinEdit::SetRange(int minimum, int maximum)
{
    FMin = minimum;
    // Keeps the bounds ordered, as std::clamp requires.
    FMax = std::max(minimum, maximum);
}

int TSpinEdit::Value()
{
    int value = 0;
    if (!TryStrToInt(ToCp1251(text().trimmed()), value)) {
        SetValue(FMin);
        return FMin;
    }
    // Only the result is clamped: with a range of 0 to 100, "500" returns 100 and stays in the
    // box.
    return std::clamp(value, FMin, FMax);
}

void TSpinEdit::SetValue(int value) { SetText(QString::number(std::clamp(value, FMin, FMax))); }

void TSpinEdit::SetText(const QString& text)
{
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

bool TSpinEdit::NegativeZero() const
{
    const QString t = text().trimmed();
    int value = 0;
    return t.startsWith('-') && TryStrToInt(ToCp1251(t), value) && value == 0;
}

void TSpinEdit::stepBy(int steps)
{
    // Added in 64 bits, so a value near the int limit cannot overflow.
    const int64_t next = int64_t(Value()) + steps;
    SetValue(static_cast<int>(std::clamp<int64_t>(next, FMin, FMax)));
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

// Any text may stand in the box; it is read when the value is asked for.
QValidator::State TSpinEdit::validate(QString&, int&) const { return QValidator::Acceptable; }

void TSpinEdit::fixup(QString&) const {}
