/*
 * Draws menu items as a fixed sequence of canvas calls in which later calls paint over earlier
 * ones, so their order is part of the result. The handlers choose colours from the item's state
 * and leave them, and the pen width, set on the canvas; a new canvas for each item keeps one
 * item's settings from the next. All output goes through TMenuCanvas, so the same sequence can be
 * painted or recorded.
 */
#include "map/controls/MenuLook.h"

QString StripAccelerators(const QString& caption)
{
    QString text = caption;
    // After deleting a "&", the character that moved into its place is kept.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('&'))
            text.remove(i, 1);
    return text;
}

void DrawMenuBarItem(TMenuCanvas& canvas, const TMenuItemView& item, const TMenuRect& rect,
                     TMenuBarItemState state)
{
    const int x = rect.Left + 5, y = rect.Top + 1;
    if (state.Selected) {
        canvas.SetBrushColor(MenuLightBlue);
        canvas.SetFontColor(MenuBlue);
    }
    // When the item is not selected, this uses the brush and font colours the caller prepared.
    canvas.TextRect(rect, x, y, item.Caption);
    if (state.HotLight) {
        canvas.SetPenColor(MenuBlue);
        canvas.SetBrushColor(MenuLightBlue);
        // The filled frame covers the caption just drawn, so the caption is written once more on
        // top of it.
        canvas.Rectangle(rect);
        canvas.TextOut(x, y, item.Caption);
    }
}

void DrawMenuItem(TMenuCanvas& canvas, const TMenuItemView& item, const TMenuRect& rect,
                  bool selected)
{
    try {
        const QString text = StripAccelerators(item.Caption);
        // The test is made on the stripped text, so "&-" is a separator too.
        const bool separator = text == QLatin1String("-");
        const TColorRef textColor = item.Enabled ? MenuBlack : MenuGrey;

        canvas.SetBrushColor(selected ? MenuMidBlue : MenuWhite);
        canvas.SetPenColor(selected ? MenuBlue : MenuWhite);
        if (!separator) {
            canvas.SetFontColor(textColor);
            canvas.TextRect(rect, 28, rect.Top, text);
        } else {
            canvas.Rectangle({0, rect.Top, rect.Right, rect.Bottom});
        }

        if (!item.Shortcut.isEmpty()) {
            // The shortcut ends 5 pixels before the right edge: with Right 120 and a width of 36
            // it starts at 79. Drawn after the caption, it covers the end of a long one.
            const int w = canvas.TextWidth(item.Shortcut);
            canvas.SetFontColor(textColor);
            canvas.TextOut(rect.Right - 5 - w, rect.Top, item.Shortcut);
        }

        // The gutter comes after the background, which spans the full width, and must precede the
        // bitmap, which it would otherwise hide. Pen and brush are equal, so no frame shows.
        canvas.SetBrushColor(MenuLightBlue);
        canvas.SetPenColor(MenuLightBlue);
        canvas.Rectangle({0, rect.Top, 20, rect.Bottom});

        if (!separator) {
            if (!item.Bitmap.isNull())
                canvas.Draw(0, rect.Top, item.Bitmap);
        } else {
            canvas.SetPenColor(MenuBlack);
            // One pixel high, so the black pen covers all of it and the light-blue brush does not
            // show.
            canvas.Rectangle({28, rect.Top + 1, rect.Right - 5, rect.Top + 2});
        }

        // The marks come last, over the gutter and the bitmap.
        if (item.Checked) {
            canvas.SetPenColor(MenuBlack);
            canvas.SetPenWidth(2);
            canvas.SetBrushColor(MenuBlack);
            const int l = rect.Left, t = rect.Top;
            if (item.RadioItem)
                canvas.Ellipse({l + 3, t + 3, l + 12, t + 12});
            else
                canvas.Polyline({{l + 4, t + 7}, {l + 6, t + 13}, {l + 10, t + 2}});
        }
    } catch (...) {
        // A failed drawing leaves the item partly drawn.
    }
}

// The height stays as measured: 100 by 19 becomes 120 by 19.
void MeasureMenuItem(int& width, int& height) { width += 20; }
