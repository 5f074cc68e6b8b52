#include "outside/qordialogs/DialogParts.h"
#include "outside/qordialogs/QorDialogsLibrary.h"

#include "platform/ControlColor.h"
#include "platform/Cp1251.h"
#include "platform/DialogLibrary.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstring>

namespace {

// A text wider than this wraps.
constexpr int kTextWidthLimit = 420;

QStyle::StandardPixmap IconOf(const char* name, bool& shown)
{
    shown = name != nullptr;
    if (shown && std::strcmp(name, "ICONWARNING") == 0)
        return QStyle::SP_MessageBoxWarning;
    if (shown && std::strcmp(name, "ICONQUESTION") == 0)
        return QStyle::SP_MessageBoxQuestion;
    shown = false;
    return QStyle::SP_MessageBoxInformation;
}

}  // namespace

int ShowMessageBox(const char* caption, const char* text, const char* button1, const char* button2,
                   uint32_t textColor, uint32_t backColor, const char* icon, char* answer)
{
    if (!CanShowWindows())
        return -1;

    QDialog dialog(DialogOwner());
    dialog.setWindowTitle(CallerText(caption));
    dialog.setFont(DialogFont());
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, ControlColorToQColor(backColor));
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);
    auto* message = new QHBoxLayout;
    layout->addLayout(message);
    message->setSpacing(14);

    bool iconShown = false;
    const QStyle::StandardPixmap pixmap = IconOf(icon, iconShown);
    if (iconShown) {
        auto* picture = new QLabel(&dialog);
        const int side =
            dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
        picture->setPixmap(
            dialog.style()->standardIcon(pixmap, nullptr, &dialog).pixmap(side, side));
        picture->setAlignment(Qt::AlignTop);
        message->addWidget(picture);
    }

    auto* label = new QLabel(&dialog);
    label->setTextFormat(Qt::PlainText);
    QString shownText = CallerText(text);
    shownText.replace(QString::fromLatin1("\r\n"), QString::fromLatin1("\n"));
    label->setText(shownText);
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, ControlColorToQColor(textColor));
    label->setPalette(labelPalette);
    if (QFontMetrics(label->font())
            .boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, shownText)
            .width() > kTextWidthLimit) {
        label->setWordWrap(true);
        label->setFixedWidth(kTextWidthLimit);
    }
    message->addWidget(label, 1, Qt::AlignVCenter);

    QLineEdit* input = nullptr;
    if (answer != nullptr) {
        input = new QLineEdit(&dialog);
        input->setMaxLength(int(DialogAnswerSize - 1));
        input->setMinimumWidth(260);
        layout->addWidget(input);
    }

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    TDialogClose close;
    const char* captions[2] = {button1, button2};
    for (int k = 0; k < 2; ++k) {
        const QString buttonText = CallerText(captions[k]);
        if (buttonText.isEmpty())
            continue;
        auto* button = new QPushButton(buttonText, &dialog);
        button->setMinimumWidth(75);
        if (k == 0)
            button->setDefault(true);
        CloseOnClick(dialog, button, k + 1, close);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    // Sized to what it holds before it is shown, and not resizable.
    dialog.setFixedSize(dialog.sizeHint());

    dialog.exec();
    if (!close.ByButton)
        return 0;
    if (input != nullptr && close.Result == 1)
        WriteBounded(answer, DialogAnswerSize, ToCp1251(input->text()));
    return close.Result;
}
