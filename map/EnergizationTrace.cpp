// The energization trace: which nodes of a level set are live, spread from
// every feeding source along the conducting terminals of each line and across
// the links between lines, and the colours of the feeders given to the map
// objects coupled to the nodes.
//
// Each source has its own queue, which is also the set of nodes that source
// has reached. The trace is defined with a linear search of that queue; here
// a node joining a queue takes the level set's current round as its stamp, so
// membership is one comparison. The walk of the queue is kept for
// TMapCommLevels::PlainTrace and for queues that no running trace owns (a
// caller of Propagate with a queue of its own).

#include "map/MapComm.h"
#include "map/MapObject.h"

#include <algorithm>

namespace {

constexpr uint8_t TraceBits = NodeEnergized | NodeFedByLine | NodeFedByLink;

// The node a link names in the level set, or none.
TMapCommNode* LinkTarget(const TMapCommLevels& set, const TCommLink& link)
{
    const TMapComms* level = set.Get(link.Level);
    const TMapComm* line = level ? level->Get(link.Line) : nullptr;
    return line ? line->GetNode(link.Node) : nullptr;
}

}  // namespace

void TMapCommNode::TraceFrom()
{
    if (!(Flags() & NodeSource))
        return;
    std::vector<TMapCommNode*> queue;
    TMapCommLevels* set = LevelSet;
    uint32_t round = 0;
    const std::vector<TMapCommNode*>* outer = nullptr;
    if (set && !set->PlainTrace) {
        // A new round per queue; when the counter wraps, every old stamp
        // could equal a new round, so they all go back to 0 (never a round).
        if (++set->FTraceRound == 0) {
            set->ForEachNode([](TMapCommNode& n) { n.FTraceStamp = 0; });
            set->FTraceRound = 1;
        }
        round = set->FTraceRound;
        outer = set->FTraceQueue;
        set->FTraceQueue = &queue;
    }
    // The queue's address stops naming the running trace when it goes, also
    // when an allocation fails half-way.
    struct TRestore {
        TMapCommLevels* Set;
        const std::vector<TMapCommNode*>* Outer;
        bool Active;
        ~TRestore()
        {
            if (Active)
                Set->FTraceQueue = Outer;
        }
    } restore{set, outer, round != 0};

    Flags() |= NodeEnergized;
    if (round)
        FTraceStamp = round;
    queue.push_back(this);
    // The queue grows while it is walked: index, not iterator.
    for (size_t p = 0; p < queue.size(); ++p)
        Propagate(*this, queue, *queue[p]);
}

void TMapCommNode::Propagate(TMapCommNode&, std::vector<TMapCommNode*>& queue,
                             TMapCommNode& current)
{
    if (!(current.Flags() & NodeEnergized))
        return;
    TMapCommLevels* set = current.LevelSet;
    // Stamps answer for the queue of the running trace only.
    const uint32_t round =
        set && !set->PlainTrace && set->FTraceQueue == &queue ? set->FTraceRound : 0;
    auto queued = [&](const TMapCommNode* n) {
        return round ? n->FTraceStamp == round
                     : std::find(queue.begin(), queue.end(), n) != queue.end();
    };
    auto append = [&](TMapCommNode* n) {
        if (round)
            n->FTraceStamp = round;
        queue.push_back(n);
    };

    const int lc = current.Line && current.Line->Level ? current.Line->Level->Index() : -1;
    bool passLine = true;
    // By index: recolouring an object must not leave a dangling iterator behind.
    for (size_t i = 0; set && i < current.FLinks.size(); ++i) {
        const TCommLink link = current.FLinks[i];
        TMapCommNode* target = LinkTarget(*set, link);
        if (!target)
            continue;
        switch (link.Type) {
        case 0:
            // Automatic links join lines of one level.
            if (link.Level == lc && !queued(target)) {
                target->Flags() |= NodeEnergized | NodeFedByLink;
                ApplyColor(&current, *target);
                append(target);
            }
            break;
        case 1:
            // The line passes energy on only while the node it hangs from
            // (same or lower level) is live as the trace has left it so far.
            if (link.Level <= lc && !(target->Flags() & NodeEnergized))
                passLine = false;
            break;
        case 2:
            // Feeds the same or a higher level, and recolours even a node
            // this source has reached already.
            if (link.Level >= lc) {
                target->Flags() |= NodeEnergized | NodeFedByLink;
                ApplyColor(&current, *target);
                if (!queued(target))
                    append(target);
            }
            break;
        default: break;
        }
    }

    if (!(current.Flags() & NodeConducting) || !passLine || !current.Line)
        return;
    const TMapComm& line = *current.Line;
    for (int k = 0; k < line.NodeCount(); ++k) {
        TMapCommNode* n = line.GetNode(k);
        if (!n || n == &current || !(n->Flags() & NodeConducting) || queued(n))
            continue;
        n->Flags() |= NodeEnergized | NodeFedByLine;
        ApplyColor(&current, *n);
        append(n);
    }
}

void TMapCommNode::ApplyColor(const TMapCommNode* feeder, TMapCommNode& node)
{
    if (node.Flags() & NodeSource)
        return;
    if (feeder) {
        node.OnColor = feeder->OnColor;
        node.OffColor = feeder->OffColor;
    }
    if (!(node.Flags() & NodeCoupled))
        return;
    TMapObject* object = node.LinkedObject();
    if (!object)
        return;
    // The top byte of a mark object's colour selects its mark: a live object
    // keeps it (unless OnColor brings one), a dead one gets OffColor's top
    // byte ANDed in, mark 0 with the default OffColor 0.
    const TColorRef c = object->GetColor();
    if (node.Flags() & NodeEnergized)
        object->SetColor((c & 0xFF000000) | node.OnColor);
    else
        object->SetColor(((c & 0xFF000000) | (node.OffColor & 0x00FFFFFF)) &
                         (node.OffColor | 0x00FFFFFF));
}

void TMapComm::ClearEnergized()
{
    for (int k = 0; k < NodeCount(); ++k) {
        TMapCommNode& n = *FNodes[k];
        n.Flags() &= static_cast<uint8_t>(~TraceBits);
        TMapCommNode::ApplyColor(nullptr, n);
    }
}

void TMapComms::ClearEnergized()
{
    for (int j = 0; j < Count(); ++j)
        FLines[j]->ClearEnergized();
}

void TMapCommLevels::Trace()
{
    for (int l = 0; l < Count(); ++l)
        FLevels[l]->ClearEnergized();
    for (int l = 0; l < Count(); ++l) {
        const TMapComms& level = *FLevels[l];
        for (int j = 0; j < level.Count(); ++j) {
            const TMapComm& line = *level.Get(j);
            for (int k = 0; k < line.NodeCount(); ++k)
                line.GetNode(k)->TraceFrom();
        }
    }
}
