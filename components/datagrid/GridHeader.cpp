// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeaderV2>

using namespace Qt::StringLiterals;

namespace {
// Divides a horizontal column header in two: captions with their arrow buttons above, a hosted
// band widget below. The height from bandHeight() is added to the size hint and taken off again
// wherever captions, buttons and the band are placed, so these must keep using the same figure.
// Mouse moves and presses set the hovered section, and isFilterButtonShown() then answers for
// painting and clicking alike, so a button reacts just where it is drawn. Changes to the sections
// or to the header's size end in layoutBand(), which places the band and emits sectionsLaidOut()
// for its editors.
constexpr int ButtonWidth = 14;
}

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setAccessibleName(u"Intestazioni delle colonne"_s);
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    // The drop-down buttons follow the mouse, not only a pressed one.
    viewport()->setMouseTracking(true);
    // These signals can shift sections while the header itself keeps its size, so resizeEvent()
    // alone would leave the band's editors under the wrong columns.
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::layoutBand);
    connect(this, &QHeaderView::sectionMoved, this, &GridHeader::layoutBand);
    connect(this, &QHeaderView::sectionCountChanged, this, &GridHeader::layoutBand);
}

void GridHeader::setBand(QWidget *band)
{
    // The band must not be null. Reparenting hides a widget, so its visibility has to be set after
    // setParent(). As a child of the header and not of the viewport, it is placed in the header's
    // own coordinates.
    m_band = band;
    m_band->setParent(this);
    m_band->setVisible(m_bandVisible);
    layoutBand();
}

void GridHeader::setBandVisible(bool visible)
{
    if (visible == m_bandVisible)
        return;
    m_bandVisible = visible;
    if (m_band)
        m_band->setVisible(visible);
    // The size hint includes the band, so the layout around the header has to ask for it again.
    updateGeometry();
    layoutBand();
}

void GridHeader::setFilterButtonsVisible(bool visible)
{
    m_filterButtons = visible;
    viewport()->update();
}

void GridHeader::setActiveFilters(const QSet<int> &columns)
{
    if (columns == m_activeFilters)
        return;
    m_activeFilters = columns;
    viewport()->update();
}

int GridHeader::bandHeight() const
{
    // Gives 0 without a visible band, so callers can subtract it unconditionally and captions then
    // take the full height.
    return m_band && m_bandVisible ? m_band->sizeHint().height() : 0;
}

QSize GridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(size.height() + bandHeight());
    return size;
}

QRect GridHeader::filterButtonRect(int logicalIndex) const
{
    // Callers pass what logicalIndexAt() returns, which is -1 beyond the last section.
    if (!m_filterButtons || logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return {};
    const int left = sectionViewportPosition(logicalIndex);
    const int width = sectionSize(logicalIndex);
    // A section narrower than 42 pixels gets no button. One 80 wide that starts at 100 gets its
    // button at x 166 to 179.
    if (width < 3 * ButtonWidth)
        return {};
    return QRect(left + width - ButtonWidth, 0, ButtonWidth, height() - bandHeight());
}

bool GridHeader::isFilterButtonShown(int logicalIndex) const
{
    return (logicalIndex == m_hovered || m_activeFilters.contains(logicalIndex))
        && !filterButtonRect(logicalIndex).isNull();
}

void GridHeader::setHoveredSection(int logicalIndex)
{
    if (logicalIndex == m_hovered)
        return;
    // Both the section left and the one entered need repainting. The old index is checked against
    // count() because columns may have been removed since it was stored.
    const int previous = m_hovered;
    m_hovered = logicalIndex;
    if (previous >= 0 && previous < count())
        updateSection(previous);
    if (logicalIndex >= 0)
        updateSection(logicalIndex);
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QRect caption = rect;
    // The rectangle passed in covers the band as well; the caption gets only the part above it.
    caption.setHeight(rect.height() - bandHeight());
    QStyleOptionHeaderV2 section;
    initStyleOption(&section);
    initStyleOptionForIndex(&section, logicalIndex);
    // Set after initStyleOption(), which fills in the rectangle of the whole widget.
    section.rect = caption;
    if (!isFilterButtonShown(logicalIndex)) {
        drawCaption(painter, section, caption);
        return;
    }
    QRect text = caption;
    // QRect::right() is inclusive: a caption from 0 to 79 leaves text up to 65 and the button from
    // 66 to 79, the same place filterButtonRect() gives for the click.
    text.setRight(caption.right() - ButtonWidth);
    drawCaption(painter, section, text);

    // A fresh option, so that the section's text and sort arrow don't carry over to the button.
    QStyleOptionHeader button;
    initStyleOption(&button);
    button.rect = QRect(text.right() + 1, caption.top(), ButtonWidth, caption.height());
    button.section = logicalIndex;
    button.position = section.position;
    style()->drawControl(QStyle::CE_HeaderSection, &button, painter, this);
    const QPointF c = QRectF(button.rect).center();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(m_activeFilters.contains(logicalIndex) ? QPalette::Highlight : QPalette::ButtonText));
    painter->drawPolygon(QPolygonF{{c.x() - 3.5, c.y() - 2}, {c.x() + 3.5, c.y() - 2}, {c.x(), c.y() + 2.5}});
    painter->restore();
}

// What the style's CE_Header does, except for the caption: the header would
// centre a caption wider than its section and so cut its first letters off;
// here it is elided on the right and starts at the left.
void GridHeader::drawCaption(QPainter *painter, const QStyleOptionHeaderV2 &section, const QRect &rect) const
{
    QStyleOptionHeaderV2 option = section;
    option.rect = rect;
    painter->save();
    // Intersecting keeps a clip the painter already has; replacing it could draw outside the area
    // being repainted.
    painter->setClipRect(rect, Qt::IntersectClip);
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    QStyleOptionHeaderV2 label = option;
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    if (label.rect.isValid()) {
        QFont font = painter->font();
        // A section in the "on" state is measured in bold, since bold text is wider and would
        // otherwise be elided too late.
        font.setBold(font.bold() || option.state.testFlag(QStyle::State_On));
        const QString elided = QFontMetrics(font).elidedText(label.text, Qt::ElideRight, label.rect.width());
        // Only a shortened caption moves to the left; one that fits keeps its horizontal
        // alignment.
        if (elided != label.text)
            label.textAlignment = (label.textAlignment & Qt::AlignVertical_Mask) | Qt::AlignLeft;
        label.text = elided;
        // The text is already cut to fit, so the style must not elide it a second time.
        label.textElideMode = Qt::ElideNone;
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    }
    if (option.sortIndicator != QStyleOptionHeader::None) {
        QStyleOptionHeaderV2 arrow = option;
        arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &option, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
    }
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        const int logical = logicalIndexAt(pos);
        // A press may come with no move before it (a touch screen): it finds
        // the button where the mouse would have shown it.
        setHoveredSection(logical);
        if (isFilterButtonShown(logical) && filterButtonRect(logical).contains(pos)) {
            // Set before the signal, because a slot that runs its own event loop could receive the
            // release before the signal returns. The base class never sees this press, so no
            // sorting or section drag starts from it.
            m_swallowRelease = true;
            event->accept();
            Q_EMIT filterButtonClicked(logical);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    // With a button held the hover stays put, so arrows don't jump about while a section is
    // dragged or resized.
    if (event->buttons() == Qt::NoButton)
        setHoveredSection(logicalIndexAt(event->position().toPoint()));
    QHeaderView::mouseMoveEvent(event);
}

bool GridHeader::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        setHoveredSection(-1);
    return QHeaderView::viewportEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // The press opened a drop-down: this release must not sort as well.
    if (m_swallowRelease) {
        m_swallowRelease = false;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    layoutBand();
}

void GridHeader::updateGeometries()
{
    QHeaderView::updateGeometries();
    layoutBand();
}

void GridHeader::layoutBand()
{
    // A hidden band emits nothing; setBandVisible() comes back here after switching it on, and the
    // editors are placed then.
    if (!m_band || !m_bandVisible)
        return;
    const int band = bandHeight();
    m_band->setGeometry(0, height() - band, width(), band);
    // The viewport is a sibling covering the same area, so the band has to be stacked above it.
    m_band->raise();
    Q_EMIT sectionsLaidOut();
}
