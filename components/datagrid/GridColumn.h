// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class DataSet;

// One entry of an image-list column: the stored value it stands for, the
// icon shown (may be null) and the words a tooltip or a screen reader uses.
struct GridImage
{
    qint64 value = 0;
    QIcon icon;
    QString description;
};

// A column of a data grid as the program declares it. A hidden column still
// serves conditions, sorting and grouping.
struct GridColumn
{
    enum class Kind {
        Plain,    // the field's own value, formatted by its type
        Lookup,   // `lookupResult` of the `lookupSource` row whose `lookupKey` equals the field
        ImageList // an icon chosen by the stored value
    };

    QString objectName;
    QString fieldName;
    QString caption;
    int width = 100;
    bool visible = true;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Kind kind = Kind::Plain;
    bool readOnly = false;

    DataSet *lookupSource = nullptr;
    QString lookupKey;
    QString lookupResult;

    QList<GridImage> images;

    // When grouping by this column: the value groups are ordered by, and the
    // text a group row shows, both from the raw stored value.
    std::function<QVariant(const QVariant &raw)> groupSortKey;
    std::function<QString(const QVariant &raw)> groupText;

    static GridColumn plain(const QString &objectName, const QString &fieldName, const QString &caption,
                            int width = 100)
    {
        GridColumn c;
        c.objectName = objectName;
        c.fieldName = fieldName;
        c.caption = caption;
        c.width = width;
        return c;
    }

    static GridColumn lookup(const QString &objectName, const QString &fieldName, const QString &caption,
                             DataSet *source, const QString &sourceKey, const QString &resultField,
                             int width = 150)
    {
        GridColumn c = plain(objectName, fieldName, caption, width);
        c.kind = Kind::Lookup;
        c.lookupSource = source;
        c.lookupKey = sourceKey;
        c.lookupResult = resultField;
        return c;
    }

    static GridColumn imageList(const QString &objectName, const QString &fieldName, const QString &caption,
                                const QList<GridImage> &images, int width = 40)
    {
        GridColumn c = plain(objectName, fieldName, caption, width);
        c.kind = Kind::ImageList;
        c.images = images;
        c.alignment = Qt::AlignCenter;
        return c;
    }

    const GridImage *imageFor(qint64 value) const
    {
        for (const GridImage &image : images)
            if (image.value == value)
                return &image;
        return nullptr;
    }
};
