// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The busy cursor over the whole program while a job that keeps the user
// waiting runs (opening an archive, deleting many rows, reading a large
// table). The cursor comes back however the job ends, an exception included.
// Nested jobs stack: the cursor returns when the outermost one ends.
// Without a GUI application there is no cursor and it does nothing.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();

    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_shown;
};
