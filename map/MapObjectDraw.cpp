#include "map/MapObject.h"

int TMapObject::Draw(TDeviceContext&, int64_t, int64_t, int, int, float) { return 0; }
