/*
 * Keeps the download jobs in a list and serves them to views as a three-column table model in
 * which job k is row k. Only the last job may still lack a row. new_item appends a job quietly and
 * add_row later announces it to views, while appendWithRow does both at once. remove and update
 * keep the visible row count rows_ and each job's id in step with the list. data builds each cell
 * from the job's own texts, or from its live speed and time left while figures is set.
 */
#include "jobs/job_list.h"

#include "jobs/figure_texts.h"
#include "jobs/fmt_file_size.h"

namespace lumetta {

JobList::JobList(QObject* parent) : QAbstractTableModel(parent) {}

bool JobList::new_item(int32_t server, const QString& link)
{
    TItem job;
    job.enabled = 1;
    // The new job's id is its index, count() before the append: with three jobs it gets id 3.
    job.id = count();
    job.thread_id = 0;
    job.link = link;
    job.server = server;
    items_.append(job);
    return true;
}

void JobList::add_row()
{
    // Exactly one trailing job may lack a row, so rows_ is count() - 1 and the new row index rows_
    // is that job's list index.
    Q_ASSERT(!items_.isEmpty() && !items_.last().hasRow && rows_ == count() - 1);
    TItem& job = items_.last();
    beginInsertRows({}, rows_, rows_);
    job.hasRow = true;
    // A size of -1 means the server announced no length, so no byte count can be shown.
    job.sizeText = job.size == -1 ? QStringLiteral("chunked") : FmtFileSize(job.size);
    job.progressText = QStringLiteral("0%");
    ++rows_;
    endInsertRows();
}

void JobList::appendWithRow(TItem job)
{
    // Every existing job must already have a row, so that the row inserted at rows_ lands at the
    // job's list index.
    Q_ASSERT(rows_ == count());
    job.enabled = 1;
    job.id = count();
    job.thread_id = 0;
    job.hasRow = true;
    beginInsertRows({}, rows_, rows_);
    items_.append(std::move(job));
    ++rows_;
    endInsertRows();
}

void JobList::remove(int index)
{
    Q_ASSERT(index >= 0 && index < count());
    const bool hadRow = items_.at(index).hasRow;
    // Only a job with a row is announced to views; a rowless job is always the last, so its
    // removal moves no visible row.
    if (hadRow)
        beginRemoveRows({}, index, index);
    items_.removeAt(index);
    // Later jobs shift down one place, so their ids are rewritten to stay equal to their indexes:
    // removing index 1 of four jobs turns old ids 2 and 3 into 1 and 2.
    for (int i = index; i < count(); ++i)
        items_[i].id = i;
    if (hadRow) {
        --rows_;
        endRemoveRows();
    }
}

int JobList::FindItemIndex(uint32_t threadId) const
{
    for (int i = 0; i < count(); ++i) {
        if (items_.at(i).thread_id == threadId)
            return i;
    }
    return -1;
}

void JobList::rowChanged(int index)
{
    // A job at or past rows_ has no row yet, so there is nothing to repaint.
    if (index < rows_)
        emit dataChanged(this->index(index, 0), this->index(index, kColumnCount - 1));
}

int JobList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int JobList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant JobList::data(const QModelIndex& index, int role) const
{
    // The job without a row is not part of the table, even though it is in items_.
    if (!index.isValid() || index.row() >= rows_)
        return {};
    const TItem& job = items_.at(index.row());
    // A running download shows its speed where its size was and its time
    // left beside its share; the rest of the time a row shows its texts.
    const bool running = job.figures.has_value();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case kVideo: return job.title;
        case kSize: return running ? speedText(job.figures->bytesPerSecond) : job.sizeText;
        case kProgress: return progressShown(job);
        }
        break;
    case Qt::AccessibleDescriptionRole:
        if (running && index.column() != kVideo)
            return figuresDescription(job);
        // A screen reader reads the description, never the tooltip: why a
        // run failed ("Disk full: ...") must reach it too.
        [[fallthrough]];
    case Qt::ToolTipRole:
        if (!job.rowNote.isEmpty())
            return job.rowNote;
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == kProgress)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case kBarPercentRole:
        if (index.column() == kProgress) {
            // A bar value is returned only when the shown progress text yields a percentage;
            // otherwise the role gives nothing and no bar is drawn.
            if (const std::optional<int> percent = plainPercent(progressShown(job)))
                return *percent;
        }
        break;
    case kDrawnTextRole:
        if (running && index.column() == kProgress)
            return progressFigures(job);
        break;
    }
    return {};
}

QVariant JobList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case kVideo: return QStringLiteral("Video");
        case kSize: return QStringLiteral("Size");
        case kProgress: return QStringLiteral("Progress");
        }
    }
    if (role == Qt::TextAlignmentRole && section == kProgress)
        return int(Qt::AlignCenter);
    return {};
}

}  // namespace lumetta
