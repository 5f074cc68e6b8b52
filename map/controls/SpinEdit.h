#pragma once
// A spin box that shows whatever text it is given, so "-0" can stand in it:
// its value is the integer in its text, and a text that is no integer reads as
// the minimum (the box then shows the minimum). Values set as values are held
// to the range; a text set as text is not.

#include <QAbstractSpinBox>

#include <functional>

class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return FMin; }
    int MaxValue() const { return FMax; }
    void SetRange(int minimum, int maximum);
    // The integer in the text (held to the range); the minimum for a text that
    // is no integer, which the box then shows.
    int Value();
    // Writes the value held to the range.
    void SetValue(int value);
    // Writes the text as it is.
    void SetText(const QString& text);
    // Whether the text is a minus sign before a number that reads as 0 ("-0").
    bool NegativeZero() const;

    // Fired on every change of the text, by the user or by the program.
    std::function<void()> OnChange;

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    int FMin = 0;
    int FMax = 100;
};
