/*
 * Builds the video information window, a form of five labels, and fills it from one job at a time.
 * showJob writes the job's link, server, file name, folder and format into the labels, then brings
 * the same window forward each time it is called.
 */
#include "app/info_form.h"

#include <QFormLayout>
#include <QLabel>

#include "ui/window_look.h"
#include "conversion/output_formats.h"
#include "jobs/titem.h"

namespace lumetta {

namespace {

// The value can be selected with the mouse for copying, and it wraps within at least 360 pixels so
// that a long link grows the row downward.
QLabel* valueLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setMinimumWidth(360);
    return label;
}

}  // namespace

T_InfoForm::T_InfoForm(QWidget* parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("_InfoForm"));
    setWindowTitle(QStringLiteral("Video Info"));
    setFont(look::windowFont());
    auto* form = new QFormLayout(this);
    LinkValue = valueLabel(this);
    ServerValue = valueLabel(this);
    FilenameValue = valueLabel(this);
    FolderValue = valueLabel(this);
    FormatValue = valueLabel(this);
    form->addRow(QStringLiteral("Link"), LinkValue);
    form->addRow(QStringLiteral("Server"), ServerValue);
    form->addRow(QStringLiteral("Filename"), FilenameValue);
    form->addRow(QStringLiteral("Folder"), FolderValue);
    form->addRow(QStringLiteral("Format"), FormatValue);
}

void T_InfoForm::showJob(const TItem& job)
{
    LinkValue->setText(job.link);
    ServerValue->setText(QString::number(job.server));
    FilenameValue->setText(job.filename);
    FolderValue->setText(job.saveto);
    const QStringList& formats = outputFormatLabels();
    // The format is an index into the output format labels; an index outside them, such as -1,
    // leaves the field empty.
    FormatValue->setText(job.format >= 0 && job.format < formats.size() ? formats.at(job.format)
                                                                         : QString());
    // Raising and activating brings forward a window that is already open behind others.
    show();
    raise();
    activateWindow();
}

}  // namespace lumetta
