#pragma once

#include "kit/files/FileFilter.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kit {

// What a file dialog is asked for.
struct FileDialogRequest {
    enum class Kind { Open, Save, Directory };
    Kind kind = Kind::Open;
    QString title;
    QString startPath; // a folder or file to start from; empty for the dialog's default
    std::vector<FileFilter> filters;
};

// The one way the kit asks the user for a path. By default it shows Qt's file dialog,
// without blocking the event loop. Tests install a provider that answers at once, so no
// real dialog ever opens in a test.
class FileDialogs {
public:
    // The chosen path, or nullopt when the user cancelled.
    using Answer = std::function<void(std::optional<QString>)>;
    using Provider = std::function<void(const FileDialogRequest&, Answer)>;

    // Replaces the dialogs; an empty provider brings Qt's dialogs back.
    static void setProvider(Provider provider);
    // Asks; the answer arrives on the main thread, always after this call returned, and
    // exactly once (a provider answering twice is heard once).
    static void ask(const FileDialogRequest& request, Answer answer);

private:
    static void showNative(const FileDialogRequest& request, Answer answer);
};

} // namespace kit
