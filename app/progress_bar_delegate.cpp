#include "app/progress_bar_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

#include "jobs/job_list.h"

namespace lumetta {

namespace {

// The bar stands a pixel inside the cell's grid lines.
constexpr int kBarInset = 1;

}  // namespace

void ProgressBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant drawnText = index.data(JobList::kDrawnTextRole);
    const QVariant percent = index.data(JobList::kBarPercentRole);
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = drawnText.isValid() ? drawnText.toString() : item.text;
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    // The cell as usual; with a bar, only its background (the selection
    // shows through the bar's edges), and the bar with the text over it.
    item.text = percent.isValid() ? QString() : text;
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    if (!percent.isValid())
        return;

    QStyleOptionProgressBar bar;
    bar.palette = option.palette;
    bar.direction = option.direction;
    bar.fontMetrics = option.fontMetrics;
    bar.state = (option.state & QStyle::State_Enabled) | QStyle::State_Horizontal;
    bar.rect = option.rect.adjusted(kBarInset, kBarInset, -kBarInset, -kBarInset);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = percent.toInt();
    bar.text = text;
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    painter->save();
    painter->setFont(option.font);
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, item.widget);
    painter->restore();
}

}  // namespace lumetta
