// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

class QIODevice;

// The INI-style settings file: UTF-8 with a byte-order mark, a [Main]
// section with Version=2, then one section per component named
// "<component>: TcxPropertiesStoreComponent", each opening with a lone "="
// line. Whole numbers are written plain; state names and text in double
// quotes with \\, \n and \t escaped. Section and key names are compared
// without regard to case.
namespace SettingsFile {

struct Property
{
    QString name;
    // qint64 is written as a plain number; anything else as quoted text.
    QVariant value;
};

struct Section
{
    QString component;
    QList<Property> properties;
};

// Section and key names in lower case, values typed as read: quoted text as
// QString, else a whole number (qint64), a decimal (double), a date and time
// (QDateTime) or plain text (QString), in that order.
using Contents = QHash<QString, QHash<QString, QVariant>>;

void write(QIODevice &device, const QList<Section> &sections);
Contents read(QIODevice &device);

// The section name of a component as the file spells it.
QString sectionName(const QString &component);

}
