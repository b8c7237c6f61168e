/*
 * One-shot tools that rewrite the envelope's points under its write lock and publish the result
 * after the lock is released. Distribute, randomize and the two inversions go through RunTool,
 * which pairs the locked change with a finishing step. Points is the list the menu works on and
 * points straight into the envelope; randomize ignores it and walks the whole envelope. Inserting
 * and clearing also end the menu window, while the other tools leave it open for further use.
 */
#include "editors/MEnvelopeGraphMenu.h"

#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MRand.h"

#include <utility>

namespace {

/// The write lock of the graph's current envelope; nothing without an envelope.
class ToolLock
{
public:
    // The envelope pointer is read once, at construction, so the hold belongs to the envelope the
    // graph had at that moment.
    explicit ToolLock(MEnvelopeGraph& graph)
        : mLocker(graph.Envelope != nullptr ? graph.Envelope->Lock : nullptr, true, 1)
    {}

private:
    MLockerT<1> mLocker;
};

bool IsFixedInX(const MEnvelopeItem& point)
{
    return point.Has(MEnvelopeItem::FixedX);
}

bool IsFixedInY(const MEnvelopeItem& point)
{
    return point.Has(MEnvelopeItem::FixedY);
}

/// Runs change under the envelope's lock, then finish after it. A framework exception is
/// dropped and anything else reported under place; either way finish does not run.
template <class Change, class Finish>
void RunTool(MEnvelopeGraph& graph, const char* place, Change change, Finish finish)
{
    try {
        {
            const ToolLock lock(graph);
            change();
        }
        // The lock is gone here, so finish may call code that takes it again, as OnInvertX does.
        finish();
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException(place);
    }
}

/// A uniform draw in [-1, 1) from the process-wide generator.
double DrawSigned()
{
    // Scaling by 2 to the power -31 maps a draw of 0 to -1 and a draw of 2147483648 to 0.
    return MRandT<MRandBase, unsigned int>::Global().Next() * (1.0 / 2147483648.0) - 1.0;
}

} // namespace

void MEnvelopeGraphMenu::OnInsertPoints(MOnNotifyParams&)
{
    // The graph refuses the point when the envelope is full; the window closes all the same.
    Graph.PutPoint(Editor, 0, ClickPosition.x, ClickPosition.y, 0, 0);
    // The insertion used contact 0 as if a pointer had made it; the reset keeps a later drag from
    // continuing with that state.
    Graph.Contacts[0].Reset();
    ExecuteOnChange();
    EndModal(MModalValue::Ok);
}

void MEnvelopeGraphMenu::OnClearPoints(MOnNotifyParams&)
{
    {
        const ToolLock lock(Graph);
        MEnvelope* envelope = Graph.Envelope;
        for (int i = 0; envelope != nullptr && i < Points.GetCount(); ++i) {
            MEnvelopeItem* point = Points[i];
            // A point fixed in either axis survives clearing, even when it is free in the other.
            if (IsFixedInX(*point) || IsFixedInY(*point))
                continue;
            // The point is looked up by address each time, because every deletion shifts the
            // indices behind it.
            for (int j = 0; j < envelope->Points.GetCount(); ++j)
                if (envelope->Points[j] == point) {
                    envelope->Points.Delete(j);
                    break;
                }
        }
    }
    ExecuteOnChange();
    EndModal(MModalValue::Ok);
}

void MEnvelopeGraphMenu::OnDistribute(MOnNotifyParams&)
{
    RunTool(
        Graph, "MEnvelopeGraphMenu::OnDistribute",
        [this] {
            const int n = Points.GetCount();
            // With fewer than three points nothing lies between the ends. The first and last keep
            // their x and the rest are spaced evenly: five points from 0 to 1 land on 0.25, 0.5
            // and 0.75. The list must be in x order for its ends to be the outer points.
            if (n >= 3) {
                const double x0 = Points[0]->x;
                const double span = Points[n - 1]->x - x0;
                for (int i = 1; i <= n - 2; ++i)
                    Points[i]->x = x0 + (i * span) * (1.0 / (n - 1));
            }
            if (Graph.Envelope != nullptr)
                Graph.Envelope->Sort();
        },
        [this] { ExecuteOnChange(); });
}

void MEnvelopeGraphMenu::OnRandomize(MOnNotifyParams&)
{
    RunTool(
        Graph, "MEnvelopeGraphMenu::OnRandomize",
        [this] {
            MEnvelope* envelope = Graph.Envelope;
            if (envelope == nullptr)
                return;
            // Each point moves by at most a tenth of the Y range, so a range of 0 to 1 gives
            // shifts from -0.1 up to just under 0.1.
            const double range = 0.1 * (envelope->MaxY - envelope->MinY);
            for (int i = 0; i < envelope->GetCount(); ++i) {
                MEnvelopeItem& point = envelope->GetPoint(i);
                if (!IsFixedInY(point))
                    point.y += DrawSigned() * range;
            }
            // Sorting and repairing stay inside the same hold, so readers that take the lock see
            // just the finished set.
            envelope->Sort();
            envelope->RepairFull();
        },
        [this] { ExecuteOnChange(); });
}

void MEnvelopeGraphMenu::OnInvertX(MOnNotifyParams&)
{
    RunTool(
        Graph, "MEnvelopeGraphMenu::OnInvertX",
        [this] {
            MEnvelope* envelope = Graph.Envelope;
            if (envelope == nullptr)
                return;
            const int n = Points.GetCount();
            // Mirrored pairs change places, so the list stays in x order and each point's shape
            // travels with its position; a point fixed in X stays and pins its partner.
            for (int i = 0; n >= 2 && i < n / 2; ++i) {
                // In a range of 0 to 1, points at 0.2 and 0.6 first trade contents and then mirror
                // to 0.4 and 0.8, still in order. If the first is fixed at 0.1, its partner takes
                // x 0.1 here and mirrors to 0.9.
                MEnvelopeItem& a = *Points[i];
                MEnvelopeItem& b = *Points[n - 1 - i];
                if (!IsFixedInX(a) && !IsFixedInX(b))
                    std::swap(a, b);
                else if (IsFixedInX(a) && !IsFixedInX(b))
                    b.x = a.x;
                else if (!IsFixedInX(a) && IsFixedInX(b))
                    a.x = b.x;
            }
            // This also mirrors the middle point of an odd count, which belongs to no pair.
            for (int i = 0; i < n; ++i)
                if (!IsFixedInX(*Points[i]))
                    Points[i]->x = envelope->MaxX - Points[i]->x + envelope->MinX;
            // Two ends fixed in X cannot trade places, so they trade heights instead and the
            // curve's end levels are still mirrored.
            if (n >= 2 && IsFixedInX(*Points[0]) && IsFixedInX(*Points[n - 1]))
                std::swap(Points[0]->y, Points[n - 1]->y);
            envelope->Sort();
            envelope->RepairFull();
        },
        [this] {
            // OnGlobalChange takes the envelope's lock itself and reloads Points after the sort,
            // so it has to run here and not inside the change.
            MOnNotifyParams params;
            OnGlobalChange(params);
            ExecuteOnChange();
        });
}

void MEnvelopeGraphMenu::OnInvertY(MOnNotifyParams&)
{
    RunTool(
        Graph, "MEnvelopeGraphMenu::OnInvertY",
        [this] {
            MEnvelope* envelope = Graph.Envelope;
            if (envelope == nullptr)
                return;
            // In a range of -24 to 24, a y of 6 becomes -6. No x changes, so the order holds
            // without a sort.
            for (int i = 0; i < Points.GetCount(); ++i)
                if (!IsFixedInY(*Points[i]))
                    Points[i]->y = envelope->MaxY - Points[i]->y + envelope->MinY;
        },
        [this] { ExecuteOnChange(); });
}
