#pragma once

#include "kernel/MList.h"
#include "kernel/MVector2DT.h"

#include <initializer_list>

/// The point list of the polygon, polyline and graph drawing calls: the points in order, with
/// room for the first 32 inside the object and a heap block beyond. A polygon is closed by
/// whoever fills it (the last point joins the first); a polyline is not. The graph calls append
/// points for the length of one call and cut the list back to its count before they return
/// (DeleteAllFrom), so only the capacity may differ afterwards.
template <class Point>
class MPolygonT : public MListT<Point, MItemType::Plain, 1, 32>
{
public:
    using List = MListT<Point, MItemType::Plain, 1, 32>;

    MPolygonT() = default;
    /// The points in the order given.
    MPolygonT(std::initializer_list<Point> points)
    {
        if (points.size() > 0)
            this->AllocateSpecific(List::GetFittedCapacity(static_cast<int>(points.size())), 1);
        for (const Point& point : points)
            this->Add(point);
    }
};

template <class Point>
struct MIsRelocatable<MPolygonT<Point>> : std::true_type
{};
