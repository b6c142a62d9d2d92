// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHeaderView>
#include <QSet>

class QStyleOptionHeaderV2;

// Column headers that keep a band under the captions for the filter row
// and offer each column's filter drop-down through a small arrow button at
// the right of its caption. The button shows only under the mouse or while
// the column's drop-down filter is in force, so that narrow columns keep
// their whole width for the caption.
class GridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit GridHeader(QWidget *parent = nullptr);

    // The widget shown in the band; the header lays it out.
    void setBand(QWidget *band);
    void setBandVisible(bool visible);
    bool isBandVisible() const { return m_bandVisible; }
    void setFilterButtonsVisible(bool visible);
    bool filterButtonsVisible() const { return m_filterButtons; }
    // Columns whose drop-down arrow is drawn as "filter in force".
    void setActiveFilters(const QSet<int> &columns);
    // Where a column's drop-down button goes, in the header's coordinates;
    // empty when the column has none (too narrow, hidden, switched off).
    QRect filterButtonRect(int logicalIndex) const;
    // Whether the button is there now: the mouse is over the section or a
    // filter is in force on it.
    bool isFilterButtonShown(int logicalIndex) const;

    QSize sizeHint() const override;
    // Places the band and its editors again (sections moved or scrolled).
    void layoutBand();

Q_SIGNALS:
    void filterButtonClicked(int logicalIndex);
    // The band's editors must follow the sections.
    void sectionsLaidOut();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

private:
    int bandHeight() const;
    void setHoveredSection(int logicalIndex);
    void drawCaption(QPainter *painter, const QStyleOptionHeaderV2 &section, const QRect &rect) const;

    QWidget *m_band = nullptr;
    bool m_bandVisible = false;
    bool m_filterButtons = true;
    bool m_swallowRelease = false;
    QSet<int> m_activeFilters;
    int m_hovered = -1;
};
