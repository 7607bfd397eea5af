// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavFileDialogs.h"

#include "ui/WindowTexts.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTreeView>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace ui {

namespace {

// Size, type and date each take the width of their texts, and the dialog opens wide enough for
// them beside the name at the width the dialog gives it: room for the widest texts a folder of
// recordings shows. The view's width is known once the dialog is laid out for showing, before it
// appears. A dialog of the desktop's own has no such view and stays as it is.
class ShowAllColumns : public QObject
{
public:
    explicit ShowAllColumns(QFileDialog& dialog)
        : QObject(&dialog)
        , dialog_(dialog)
        , details_(dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
    {
        if (details_ != nullptr) {
            QHeaderView* header = details_->header();
            for (int column = 1; column < header->count(); ++column) {
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
            }
            dialog.installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            dialog_.removeEventFilter(this);
            const int missing = WantedWidth() - details_->viewport()->width();
            if (missing > 0) {
                dialog_.resize(dialog_.width() + missing, dialog_.height());
            }
        }
        return false;
    }

private:
    int WantedWidth() const
    {
        const QString samples[] = {
            QString(),
            QLocale::system().formattedDataSize(std::int64_t{1023} << 20),
            QMimeDatabase().mimeTypeForName(QStringLiteral("audio/x-wav")).comment(),
            QLocale::system().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)),
                                       QLocale::ShortFormat),
        };
        // A cell's text stands between the margins the style gives it.
        constexpr int kCellMargins = 16;
        const QFontMetrics metrics(details_->font());
        const QHeaderView* header = details_->header();
        int wanted = header->sectionSize(0);
        for (int column = 1; column < header->count(); ++column) {
            const int text = column < int(std::size(samples))
                                 ? metrics.horizontalAdvance(samples[column]) + kCellMargins
                                 : 0;
            wanted += std::max(header->sectionSizeHint(column), text);
        }
        return wanted;
    }

    QFileDialog& dialog_;
    QTreeView* details_;
};

QString Choose(QFileDialog& dialog, QString& last)
{
    dialog.setNameFilters(
        {QString::fromLatin1(texts::kFileFilter), QString::fromLatin1(texts::kAllFilesFilter)});
    dialog.setViewMode(QFileDialog::Detail);
    if (!last.isEmpty()) {
        dialog.selectFile(last);
    }
    new ShowAllColumns(dialog);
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
