// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <cstring>
#include <vector>

// Whole numbers held in as few bytes each as the values need: each as its
// distance from a base (the first value), or from the base plus its place
// (keys numbered as rows were added), one, two, four or eight bytes wide.
// Kinds and flags take a byte, dates, counterparties and keys two, amounts
// four: a million rows of a dozen such columns take half the memory they
// would at four bytes a value. A value that does not fit makes the whole
// sequence wider, once per width.
class PackedNumbers
{
public:
    size_t size() const { return m_size; }
    size_t bytesHeld() const { return m_bytes.capacity(); }

    qint64 at(size_t i) const
    {
        const unsigned char *p = m_bytes.data() + i * size_t(m_width);
        const qint64 expected = m_base + m_step * qint64(i);
        switch (m_width) {
        case 1: return expected + qint8(*p);
        case 2: return expected + read<qint16>(p);
        case 4: return expected + read<qint32>(p);
        default: return read<qint64>(p);
        }
    }

    // Values of `count` positions at once, or `nullValue` where `nulls` (none
    // when empty) says so.
    void gather(const int *positions, size_t count, const std::vector<bool> &nulls, qint64 nullValue,
                qint64 *values) const;

    void push(qint64 n);
    void set(size_t i, qint64 n);
    // A place whose value does not matter (a null's): it costs no widening.
    // Made so in place, it keeps what it held, which will do as well.
    void pushBlank();
    void erase(size_t i);
    void assign(size_t count, qint64 n);
    void assignBlank(size_t count);
    // Room for this many values in all, kept through any widening.
    void reserve(size_t count);

private:
    template<typename T>
    static T read(const unsigned char *p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // The distance of `n` at place `i` from what the base and step give
    // there; false when that does not fit 64 bits.
    static bool distanceOf(qint64 n, size_t i, qint64 base, qint64 step, qint64 &distance);
    static int widthFor(qint64 n, size_t i, qint64 base, qint64 step);
    bool fits(qint64 n, size_t i) const;
    void takeBase(qint64 n);
    void append(qint64 n);
    void write(size_t i, qint64 n);
    std::vector<qint64> values() const;
    void repack(const std::vector<qint64> &all);
    bool growDistances(size_t from);
    template<typename T>
    bool growAs(size_t from);

    int m_width = 1;
    bool m_hasBase = false;
    qint64 m_base = 0; // 0 at eight bytes wide, where values are kept whole
    qint64 m_step = 0; // 0 or 1: what the base gains from one place to the next
    size_t m_size = 0;
    size_t m_reserved = 0;
    std::vector<unsigned char> m_bytes;
};
