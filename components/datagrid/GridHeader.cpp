#include "components/datagrid/GridHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

using namespace Qt::StringLiterals;

namespace {
constexpr int ButtonWidth = 14;
}

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setAccessibleName(u"Intestazioni delle colonne"_s);
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::layoutBand);
    connect(this, &QHeaderView::sectionMoved, this, &GridHeader::layoutBand);
    connect(this, &QHeaderView::sectionCountChanged, this, &GridHeader::layoutBand);
}

void GridHeader::setBand(QWidget *band)
{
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
    if (!m_filterButtons || logicalIndex < 0 || isSectionHidden(logicalIndex))
        return {};
    const int left = sectionViewportPosition(logicalIndex);
    const int width = sectionSize(logicalIndex);
    if (width < 3 * ButtonWidth)
        return {};
    return QRect(left + width - ButtonWidth, 0, ButtonWidth, height() - bandHeight());
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QRect caption = rect;
    caption.setHeight(rect.height() - bandHeight());
    const QRect button = filterButtonRect(logicalIndex);
    if (button.isNull()) {
        QHeaderView::paintSection(painter, caption, logicalIndex);
        return;
    }
    QRect text = caption;
    text.setRight(caption.right() - ButtonWidth);
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = QRect(text.right() + 1, caption.top(), ButtonWidth, caption.height());
    option.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    painter->save();
    QHeaderView::paintSection(painter, text, logicalIndex);
    painter->restore();

    const QPointF c = QRectF(option.rect).center();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(m_activeFilters.contains(logicalIndex) ? QPalette::Highlight : QPalette::ButtonText));
    painter->drawPolygon(QPolygonF{{c.x() - 3.5, c.y() - 2}, {c.x() + 3.5, c.y() - 2}, {c.x(), c.y() + 2.5}});
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int logical = logicalIndexAt(event->position().toPoint());
        if (filterButtonRect(logical).contains(event->position().toPoint())) {
            m_swallowRelease = true;
            event->accept();
            Q_EMIT filterButtonClicked(logical);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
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
    if (!m_band || !m_bandVisible)
        return;
    const int band = bandHeight();
    m_band->setGeometry(0, height() - band, width(), band);
    m_band->raise();
    Q_EMIT sectionsLaidOut();
}
