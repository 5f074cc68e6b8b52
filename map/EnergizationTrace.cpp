#include "map/MapComm.h"

void TMapCommNode::TraceFrom() {}

void TMapCommNode::Propagate(TMapCommNode&, std::vector<TMapCommNode*>&, TMapCommNode&) {}

void TMapCommNode::ApplyColor(const TMapCommNode*, TMapCommNode&) {}

void TMapComm::ClearEnergized() {}

void TMapComms::ClearEnergized() {}

void TMapCommLevels::Trace() {}
