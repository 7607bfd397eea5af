#include "WavFileDialogs.h"

#include "ui/WindowTexts.h"

#include <QDir>
#include <QFileDialog>
#include <QMimeData>

namespace ui {

namespace {

QString Choose(QFileDialog& dialog, QString& last)
{
    dialog.setNameFilter(QString::fromLatin1(texts::kFileFilter));
    if (!last.isEmpty()) {
        dialog.selectFile(last);
    }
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
