// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/PackedNumbers.h"

#include <algorithm>
#include <limits>

namespace {

// The fewest bytes (1, 2, 4 or 8) that hold `distance`.
int widthOf(qint64 distance)
{
    if (distance >= std::numeric_limits<qint8>::min() && distance <= std::numeric_limits<qint8>::max())
        return 1;
    if (distance >= std::numeric_limits<qint16>::min() && distance <= std::numeric_limits<qint16>::max())
        return 2;
    if (distance >= std::numeric_limits<qint32>::min() && distance <= std::numeric_limits<qint32>::max())
        return 4;
    return 8;
}

template<typename T>
void gatherAs(const unsigned char *bytes, qint64 base, qint64 step, const int *positions, size_t count,
              const std::vector<bool> &nulls, qint64 nullValue, qint64 *values)
{
    for (size_t i = 0; i < count; ++i) {
        const size_t at = size_t(positions[i]);
        T v;
        std::memcpy(&v, bytes + at * sizeof(T), sizeof v);
        values[i] = !nulls.empty() && nulls[at] ? nullValue : base + step * qint64(at) + v;
    }
}

} // namespace

bool PackedNumbers::distanceOf(qint64 n, size_t i, qint64 base, qint64 step, qint64 &distance)
{
    qint64 expected = 0;
    return !__builtin_add_overflow(base, step * qint64(i), &expected) && !__builtin_sub_overflow(n, expected, &distance);
}

int PackedNumbers::widthFor(qint64 n, size_t i, qint64 base, qint64 step)
{
    qint64 distance = 0;
    return distanceOf(n, i, base, step, distance) ? widthOf(distance) : 8;
}

bool PackedNumbers::fits(qint64 n, size_t i) const
{
    return m_width == 8 || widthFor(n, i, m_base, m_step) <= m_width;
}

void PackedNumbers::write(size_t i, qint64 n)
{
    unsigned char *p = m_bytes.data() + i * size_t(m_width);
    qint64 distance = n;
    if (m_width < 8)
        distanceOf(n, i, m_base, m_step, distance); // fits: checked by the caller
    switch (m_width) {
    case 1: *p = static_cast<unsigned char>(qint8(distance)); break;
    case 2: { const qint16 v = qint16(distance); std::memcpy(p, &v, sizeof v); break; }
    case 4: { const qint32 v = qint32(distance); std::memcpy(p, &v, sizeof v); break; }
    default: std::memcpy(p, &n, sizeof n); break;
    }
}

std::vector<qint64> PackedNumbers::values() const
{
    std::vector<qint64> all(m_size);
    for (size_t i = 0; i < m_size; ++i)
        all[i] = at(i);
    return all;
}

// Every value written again in the narrowest width that holds them all,
// each either as its distance from the base or from the base plus its
// position: keys numbered as the rows are read differ little from the
// latter, whatever their number.
void PackedNumbers::repack(const std::vector<qint64> &all)
{
    int flat = 1, stepped = 1;
    for (size_t i = 0; i < all.size() && (flat < 8 || stepped < 8); ++i) {
        flat = std::max(flat, widthFor(all[i], i, m_base, 0));
        stepped = std::max(stepped, widthFor(all[i], i, m_base, 1));
    }
    m_step = stepped < flat ? 1 : 0;
    m_width = std::min(flat, stepped);
    if (m_width == 8) {
        m_base = 0;
        m_step = 0;
    }
    std::vector<unsigned char>().swap(m_bytes);
    m_bytes.reserve(std::max(m_reserved, all.size()) * size_t(m_width));
    m_bytes.resize(all.size() * size_t(m_width));
    m_size = all.size();
    for (size_t i = 0; i < m_size; ++i)
        write(i, all[i]);
}

void PackedNumbers::takeBase(qint64 n)
{
    // Before the first value there are only blanks, whatever the base.
    if (!m_hasBase && m_width < 8) {
        m_base = n;
        m_step = 0;
        m_hasBase = true;
    }
}

void PackedNumbers::push(qint64 n)
{
    takeBase(n);
    append(n);
}

void PackedNumbers::append(qint64 n)
{
    if (!fits(n, m_size)) {
        std::vector<qint64> all = values();
        all.push_back(n);
        repack(all);
        return;
    }
    m_bytes.resize(m_bytes.size() + size_t(m_width));
    ++m_size;
    write(m_size - 1, n);
}

void PackedNumbers::set(size_t i, qint64 n)
{
    takeBase(n);
    if (!fits(n, i)) {
        std::vector<qint64> all = values();
        all[i] = n;
        repack(all);
        return;
    }
    write(i, n);
}

// A null's place: the value that costs nothing there, its own distance 0.
void PackedNumbers::pushBlank()
{
    qint64 blank = 0;
    if (m_width < 8 && __builtin_add_overflow(m_base, m_step * qint64(m_size), &blank))
        blank = m_base;
    append(blank);
}

void PackedNumbers::erase(size_t i)
{
    // With a step, the values after it move one place nearer the base:
    // each distance grows by one, unless one is at its width's end.
    if (m_step != 0 && !growDistances(i + 1)) {
        std::vector<qint64> all = values();
        all.erase(all.begin() + std::ptrdiff_t(i));
        repack(all);
        return;
    }
    const auto from = m_bytes.begin() + std::ptrdiff_t(i * size_t(m_width));
    m_bytes.erase(from, from + m_width);
    --m_size;
}

bool PackedNumbers::growDistances(size_t from)
{
    switch (m_width) {
    case 1: return growAs<qint8>(from);
    case 2: return growAs<qint16>(from);
    default: return growAs<qint32>(from); // a step is only taken below eight bytes
    }
}

template<typename T>
bool PackedNumbers::growAs(size_t from)
{
    unsigned char *bytes = m_bytes.data();
    for (size_t j = from; j < m_size; ++j)
        if (read<T>(bytes + j * sizeof(T)) == std::numeric_limits<T>::max())
            return false;
    for (size_t j = from; j < m_size; ++j) {
        const T grown = T(read<T>(bytes + j * sizeof(T)) + 1);
        std::memcpy(bytes + j * sizeof(T), &grown, sizeof grown);
    }
    return true;
}

void PackedNumbers::assign(size_t count, qint64 n)
{
    m_width = 1;
    m_base = n;
    m_step = 0;
    m_hasBase = true;
    m_bytes.clear();
    m_bytes.reserve(std::max(m_reserved, count));
    m_bytes.resize(count, 0); // every value at the base, 0 bytes away
    m_size = count;
}

void PackedNumbers::assignBlank(size_t count)
{
    assign(count, 0);
    m_hasBase = false;
}

void PackedNumbers::reserve(size_t count)
{
    m_reserved = count;
    m_bytes.reserve(count * size_t(m_width));
}

void PackedNumbers::gather(const int *positions, size_t count, const std::vector<bool> &nulls, qint64 nullValue,
                           qint64 *values) const
{
    switch (m_width) {
    case 1: return gatherAs<qint8>(m_bytes.data(), m_base, m_step, positions, count, nulls, nullValue, values);
    case 2: return gatherAs<qint16>(m_bytes.data(), m_base, m_step, positions, count, nulls, nullValue, values);
    case 4: return gatherAs<qint32>(m_bytes.data(), m_base, m_step, positions, count, nulls, nullValue, values);
    default: return gatherAs<qint64>(m_bytes.data(), 0, 0, positions, count, nulls, nullValue, values);
    }
}
