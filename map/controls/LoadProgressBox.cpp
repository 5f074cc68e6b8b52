#include "map/controls/LoadProgressBox.h"

#include "platform/Cp1251.h"
#include "platform/DeviceContext.h"

std::string LoadProgressText() { return Cp1251(u8"Загрузка карты"); }

void DrawLoadProgress(TDeviceContext& dc, int width, int height, int progress)
{
    const int64_t w = width, h = height;
    dc.SetPen(TPenSpec{TPenStyle::Solid, 1, 0x000000});
    dc.SetBrush(TBrushSpec{TBrushStyle::Solid, 0xAFAFAF});
    const int64_t left = (w - 140) / 2, top = (h - 50) / 2 - 30;
    dc.Rectangle(left, top, left + 140, (h - 20) / 2 + 50);
    const int64_t frameLeft = (w - 104) / 2, frameTop = (h - 20) / 2;
    dc.Rectangle(frameLeft, frameTop, frameLeft + 104, frameTop + 20);
    dc.FillRect(frameLeft + 2, frameTop + 2, frameLeft + 2 + progress, frameTop + 18,
                TBrushSpec{TBrushStyle::Solid, 0x0000FF});
    dc.SetTextColor(0xFFFFFF);
    dc.SetBkMode(TBkMode::Transparent);
    dc.SetFont(TFontSpec{});
    dc.TextOut((w - 100) / 2 - 5, (h - 20) / 2 - 20, LoadProgressText());
}
