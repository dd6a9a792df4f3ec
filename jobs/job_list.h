#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "jobs/titem.h"

namespace lumetta {

// The job list and the model behind the download list: entry k is row k.
// Only the newest job may lack a row (while its page is being grabbed).
// It lives on the UI thread; workers never touch it: they post their updates
// to the UI thread, which looks the job up again by its key at that moment
// (FindItemIndex) and drops the update when the job is gone.
class JobList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kVideo = 0, kSize = 1, kProgress = 2, kColumnCount };
    // What the list's delegate draws beyond the cell's text.
    enum Role {
        // The percentage of the "Progress" cell's bar; none: no bar.
        kBarPercentRole = Qt::UserRole + 1,
        // The text drawn in the cell where it says more than the cell's own
        // text (a running download's time left).
        kDrawnTextRole,
    };

    explicit JobList(QObject* parent = nullptr);

    int count() const { return int(items_.size()); }
    bool isEmpty() const { return items_.isEmpty(); }
    const TItem& at(int index) const { return items_.at(index); }
    const TItem& last() const { return items_.last(); }

    // Appends a job without a row; returns true.
    bool new_item(int32_t server, const QString& link);
    // Gives the newest job its row: the title, its size text and "0%".
    void add_row();
    // Appends a job kept from an earlier run, with its row as it was.
    void appendWithRow(TItem job);
    // Removes job `index`; later jobs and rows move up and are renumbered.
    void remove(int index);

    // Changes a job through `change`, then repaints its row. The row's cells
    // are part of the job, so the caller changes them there too.
    template <typename F>
    void update(int index, F&& change)
    {
        change(items_[index]);
        rowChanged(index);
    }

    // Where the job is kept between runs; not shown, so no row repaints.
    void setStoreKey(int index, int64_t key) { items_[index].storeKey = key; }

    // Index of the first job whose thread_id is `threadId`, or -1.
    int FindItemIndex(uint32_t threadId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void rowChanged(int index);

    QList<TItem> items_;
    int rows_ = 0;
};

}  // namespace lumetta
