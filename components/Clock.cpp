// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Clock.h"

namespace {
// Answers now() from a stored fixed moment while that is valid, otherwise from the system clock;
// today() is derived from now().
QDateTime &fixedMoment()
{
    static QDateTime moment;
    return moment;
}
}

namespace Clock {

QDateTime now()
{
    return fixedMoment().isValid() ? fixedMoment() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixedNow(const QDateTime &moment)
{
    fixedMoment() = moment;
}

}
