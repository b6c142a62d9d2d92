// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The address of `database`, made empty, on a throwaway PostgreSQL server:
// the tests' one when TEMPOLIBRIO_PGSERVER names its folder, otherwise one
// started for this run with tests/store/pgserver.sh and stopped at its end.
// Empty, with the reason in `whyNot`, when there is no server to be had.
QString benchServerDatabase(const QString &database, QString *whyNot);
