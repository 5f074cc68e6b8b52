#include "map/MapComm.h"

void TMapComm::Draw(TDeviceContext&, int64_t, int64_t, int, int, float) const {}

void TMapComms::Draw(TDeviceContext&, int64_t, int64_t, int, int, int) const {}

void TMapCommLevels::Draw(TDeviceContext&, int64_t, int64_t, int, int, int) const {}
