#include "outside/sde/SdeModel.h"
