// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/LaneLayout.h"

#include <algorithm>
#include <numeric>

namespace LaneLayout {

namespace {

// Lanes are handed out in order of start; a group closes when the next one
// starts below everything drawn so far, and all of it shares its lane count.
class Packer
{
public:
    // Keeps a reference and writes lanes into it, so the list must outlive the packer and keep its
    // size.
    explicit Packer(QList<Place> &places) : m_places(places) {}

    // Places must come sorted by top. Spans 0-60, 30-90 and 60-120 get lanes 0, 1 and 0, and share
    // a count of 2.
    void add(int index)
    {
        Place &p = m_places[index];
        // Touching is not overlapping: a place that starts where the group ends opens a new one.
        if (!m_group.isEmpty() && p.top >= m_groupBottom)
            closeGroup();
        int lane = 0;
        while (lane < m_laneBottoms.size() && m_laneBottoms.at(lane) > p.top)
            ++lane;
        if (lane == m_laneBottoms.size())
            m_laneBottoms.append(p.bottom);
        else
            m_laneBottoms[lane] = p.bottom;
        p.lane = lane;
        m_group.append(index);
        m_groupBottom = std::max(m_groupBottom, p.bottom);
    }

    // The lane count is known only once the group is complete, so it is filled in afterwards.
    void closeGroup()
    {
        for (int index : std::as_const(m_group))
            m_places[index].lanes = int(m_laneBottoms.size());
        m_group.clear();
        m_laneBottoms.clear();
        m_groupBottom = 0;
    }

private:
    QList<Place> &m_places;
    QList<int> m_group;
    QList<int> m_laneBottoms;
    int m_groupBottom = 0;
};

}

QList<Place> place(const QList<Span> &spans, int minimumHeight)
{
    QList<Place> places;
    places.reserve(spans.size());
    // The minimum height counts for overlaps too: with 20, a span 100-105 takes up 100-120.
    for (const Span &s : spans)
        places.append({s.top, std::max(s.bottom, s.top + minimumHeight), 0, 1});
    QList<int> order(spans.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes so that the result keeps the order of the spans. At equal tops the longer one
    // comes first and gets the lane further left.
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
        const Place &a = places.at(l), &b = places.at(r);
        return a.top != b.top ? a.top < b.top : a.bottom > b.bottom;
    });
    Packer packer(places);
    for (int index : std::as_const(order))
        packer.add(index);
    // No later place closes the last group; without this its lane counts would stay at 1.
    packer.closeGroup();
    return places;
}

}
