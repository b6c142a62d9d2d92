// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

// Places the appointments of one column of the time grid side by side where
// they would cover each other. What counts is the extent they are drawn
// with, not only their times: an appointment is never drawn less than a line
// high, so 08:29-08:30 takes a lane apart from one starting at 08:30 instead
// of disappearing under it. Pixels in, pixels out; no widgets.
namespace LaneLayout {

// An appointment's extent as its times give it; bottom is exclusive.
struct Span
{
    int top = 0;
    int bottom = 0;
};

// Where it is drawn: its extent grown to the minimum height, its lane
// (0 = leftmost) and how many lanes its group of overlapping ones shares.
struct Place
{
    int top = 0;
    int bottom = 0;
    int lane = 0;
    int lanes = 1;

    bool operator==(const Place &) const = default;
};

// One place per span, in the same order. Spans may come in any order; the
// earlier start takes the lane further left, and of two starting together
// the longer one.
QList<Place> place(const QList<Span> &spans, int minimumHeight);

}
