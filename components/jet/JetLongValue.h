// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

// A long value (a memo or an OLE object) too big for its row is kept on
// other pages as a chain of rows, each starting with the page and row of the
// next (4 bytes, little-endian, page << 8 | row; 0 ends the chain). A damaged
// file can send the chain round in a circle or anywhere at all, so the walk
// never comes back to a row it has read and never gathers more than asked.
namespace JetLongValue {

// The bytes of the row at `pageRow`, its link included; nullopt when the
// row cannot be read.
using RowAt = std::function<std::optional<QByteArray>(quint32 pageRow)>;

// The chain's data from `first` on, up to `wanted` bytes or the end of the
// chain, whichever comes first. Throws Error when a row cannot be read, is
// too short to hold its link, or comes round again.
QByteArray followChain(quint32 first, qsizetype wanted, const RowAt &rowAt);

}
