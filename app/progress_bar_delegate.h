#pragma once

#include <QStyledItemDelegate>

namespace lumetta {

// Draws the download list's "Progress" cells: a share as the style's
// progress bar with its text on it, and what a running download adds to its
// cell (its time left). Every other cell is drawn as usual.
class ProgressBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace lumetta
