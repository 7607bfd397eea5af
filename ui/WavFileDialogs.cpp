#include "WavFileDialogs.h"

#include "ui/WindowTexts.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLayout>
#include <QMimeData>
#include <QTreeView>

#include <algorithm>

namespace ui {

namespace {

// Widens the dialog until every column of its detail view shows whole: the name at the width the
// dialog gives it, and size, type and date each at least as wide as its heading. A dialog of the
// desktop's own has no such view and stays as it is.
void ShowAllColumns(QFileDialog& dialog)
{
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (details == nullptr) {
        return;
    }
    QHeaderView* header = details->header();
    for (int column = 1; column < header->count(); ++column) {
        header->resizeSection(
            column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
    }
    dialog.resize(dialog.sizeHint().expandedTo(dialog.size()));
    dialog.layout()->activate();
    const int missing = header->length() - details->viewport()->width();
    if (missing > 0) {
        dialog.resize(dialog.width() + missing, dialog.height());
    }
}

QString Choose(QFileDialog& dialog, QString& last)
{
    dialog.setNameFilters(
        {QString::fromLatin1(texts::kFileFilter), QString::fromLatin1(texts::kAllFilesFilter)});
    dialog.setViewMode(QFileDialog::Detail);
    if (!last.isEmpty()) {
        dialog.selectFile(last);
    }
    ShowAllColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    last = dialog.selectedFiles().first();
    return QDir::toNativeSeparators(last);
}

} // namespace

QString WavFileDialogs::ChooseSource(QWidget* owner)
{
    QFileDialog dialog(owner, QString::fromLatin1(texts::kOpenTitle));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Choose(dialog, lastSource_);
}

QString WavFileDialogs::ChooseTarget(QWidget* owner)
{
    QFileDialog dialog(owner, QString::fromLatin1(texts::kSaveTitle));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromLatin1(texts::kDefaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return Choose(dialog, lastTarget_);
}

QString WavFileDialogs::DroppedFile(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    return urls.isEmpty() || !urls.first().isLocalFile() ? QString() : urls.first().toLocalFile();
}

QString WavFileDialogs::SourceChosen(const QString& name)
{
    lastSource_ = name;
    return QDir::toNativeSeparators(name);
}

} // namespace ui
