// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/SchedulerTexts.h"

namespace SchedulerTexts {

namespace {

// Holds the one table of texts for the whole program. install replaces it whole, and until then
// each look-up returns the identifier it was given.
Table &installed()
{
    static Table table;
    return table;
}

}

void install(Table table)
{
    installed() = std::move(table);
}

QString text(const QString &id)
{
    return installed().value(id, id);
}

QString text(const char *id)
{
    return text(QString::fromLatin1(id));
}

QString plainText(const char *id)
{
    return text(id).remove(u'&');
}

}
