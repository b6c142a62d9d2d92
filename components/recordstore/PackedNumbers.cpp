// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/PackedNumbers.h"

#include <algorithm>
#include <limits>

namespace {

template<typename T>
bool within(qint64 n)
{
    return n >= std::numeric_limits<T>::min() && n <= std::numeric_limits<T>::max();
}

template<typename T>
void gatherAs(const unsigned char *bytes, qint64 base, const int *positions, size_t count,
              const std::vector<bool> &nulls, qint64 nullValue, qint64 *values)
{
    for (size_t i = 0; i < count; ++i) {
        const size_t at = size_t(positions[i]);
        T v;
        std::memcpy(&v, bytes + at * sizeof(T), sizeof v);
        values[i] = nulls[at] ? nullValue : base + v;
    }
}

} // namespace

bool PackedNumbers::fits(qint64 n, int width) const
{
    if (width == 8)
        return true;
    qint64 distance = 0;
    if (__builtin_sub_overflow(n, m_base, &distance))
        return false;
    switch (width) {
    case 1: return within<qint8>(distance);
    case 2: return within<qint16>(distance);
    default: return within<qint32>(distance);
    }
}

void PackedNumbers::write(size_t i, qint64 n)
{
    unsigned char *p = m_bytes.data() + i * size_t(m_width);
    const qint64 distance = n - m_base; // fits: checked by the caller
    switch (m_width) {
    case 1: *p = static_cast<unsigned char>(qint8(distance)); break;
    case 2: { const qint16 v = qint16(distance); std::memcpy(p, &v, sizeof v); break; }
    case 4: { const qint32 v = qint32(distance); std::memcpy(p, &v, sizeof v); break; }
    default: std::memcpy(p, &n, sizeof n); break;
    }
}

// Every value copied once into the narrowest width that also holds `n`.
void PackedNumbers::widenFor(qint64 n)
{
    int width = m_width;
    while (!fits(n, width))
        width *= 2;
    std::vector<qint64> values(m_size);
    for (size_t i = 0; i < m_size; ++i)
        values[i] = at(i);
    m_width = width;
    if (m_width == 8)
        m_base = 0;
    std::vector<unsigned char>().swap(m_bytes);
    m_bytes.reserve(std::max(m_reserved, m_size) * size_t(m_width));
    m_bytes.resize(m_size * size_t(m_width));
    for (size_t i = 0; i < m_size; ++i)
        write(i, values[i]);
}

void PackedNumbers::takeBase(qint64 n)
{
    // Before the first value there are only blanks, whatever the base.
    if (!m_hasBase && m_width < 8) {
        m_base = n;
        m_hasBase = true;
    }
}

void PackedNumbers::push(qint64 n)
{
    takeBase(n);
    if (!fits(n, m_width))
        widenFor(n);
    m_bytes.resize(m_bytes.size() + size_t(m_width));
    ++m_size;
    write(m_size - 1, n);
}

void PackedNumbers::set(size_t i, qint64 n)
{
    takeBase(n);
    if (!fits(n, m_width))
        widenFor(n);
    write(i, n);
}

void PackedNumbers::pushBlank()
{
    m_bytes.resize(m_bytes.size() + size_t(m_width));
    ++m_size;
    write(m_size - 1, m_base);
}

void PackedNumbers::setBlank(size_t i)
{
    write(i, m_base);
}

void PackedNumbers::erase(size_t i)
{
    const auto from = m_bytes.begin() + std::ptrdiff_t(i * size_t(m_width));
    m_bytes.erase(from, from + m_width);
    --m_size;
}

void PackedNumbers::assignBlank(size_t count)
{
    assign(count, 0);
    m_hasBase = false;
}

void PackedNumbers::assign(size_t count, qint64 n)
{
    m_width = 1;
    m_base = n;
    m_hasBase = true;
    m_size = 0;
    m_bytes.clear();
    m_bytes.reserve(std::max(m_reserved, count));
    m_bytes.resize(count, 0); // every value at the base, 0 bytes away
    m_size = count;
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
    case 1: return gatherAs<qint8>(m_bytes.data(), m_base, positions, count, nulls, nullValue, values);
    case 2: return gatherAs<qint16>(m_bytes.data(), m_base, positions, count, nulls, nullValue, values);
    case 4: return gatherAs<qint32>(m_bytes.data(), m_base, positions, count, nulls, nullValue, values);
    default: return gatherAs<qint64>(m_bytes.data(), 0, positions, count, nulls, nullValue, values);
    }
}
