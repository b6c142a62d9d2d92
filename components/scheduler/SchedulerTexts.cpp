/*
 * Keeps one replaceable table of texts and answers an unknown id with the id itself.
 */
#include "components/scheduler/SchedulerTexts.h"

namespace SchedulerTexts {

namespace {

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

}
