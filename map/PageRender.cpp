#include "map/MapPage.h"

bool ShowCompassRose = true;
const TPoint CompassRosePoints[42] = {};

void TMapPage::Render(TDeviceContext&, int64_t, int64_t, int, int) {}

void TMapPage::PaintView(TDeviceContext&) {}

std::string TMapPage::FormatDistance(int32_t) const { return {}; }

std::string TMapPage::FormatLatitude(int32_t) const { return {}; }

std::string TMapPage::FormatLongitude(int32_t, int32_t) const { return {}; }
