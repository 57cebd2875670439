/*
 * Sends a request for a path to the installed provider or, without one, to a Qt dialog. The
 * caller's answer is wrapped first, so both routes obey the same rules. The wrapper drops repeated
 * answers and posts the first to the main thread, so the caller's function does not run inside
 * ask() itself.
 */
#include "kit/files/FileDialogs.h"

#include "platform/MainThread.h"

#include <QApplication>
#include <QFileDialog>
#include <atomic>
#include <memory>

namespace kit {
namespace {

FileDialogs::Provider& provider()
{
    static FileDialogs::Provider p;
    return p;
}

} // namespace

void FileDialogs::setProvider(Provider p)
{
    provider() = std::move(p);
}

void FileDialogs::ask(const FileDialogRequest& request, Answer answer)
{
    // Shared, because every copy of the std::function must see one flag. exchange() returns the
    // old value: the first answer gets false and passes, a second gets true and stops.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    Answer once = [answered, answer = std::move(answer)](std::optional<QString> path) {
        if (answered->exchange(true))
            return;
        platform::postToMain([answer, path = std::move(path)] {
            if (answer)
                answer(path);
        });
    };
    if (provider())
        provider()(request, std::move(once));
    else
        showNative(request, std::move(once));
}

void FileDialogs::showNative(const FileDialogRequest& request, Answer answer)
{
    auto* dialog = new QFileDialog(QApplication::activeWindow(), request.title, request.startPath);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    switch (request.kind) {
    case FileDialogRequest::Kind::Open:
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileDialogRequest::Kind::Save:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        break;
    case FileDialogRequest::Kind::Directory:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    QStringList nameFilters;
    for (const FileFilter& f : request.filters)
        nameFilters << f.toNameFilter();
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
        const QStringList chosen = dialog->selectedFiles();
        // Accepting with nothing selected counts as a cancel.
        if (result == QDialog::Accepted && !chosen.isEmpty())
            answer(chosen.first());
        else
            answer(std::nullopt);
    });
    // Returns at once, so the dialog lives on the heap and deletes itself on close.
    dialog->open();
}

} // namespace kit
