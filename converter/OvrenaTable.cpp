#include "converter/OvrenaTable.h"
