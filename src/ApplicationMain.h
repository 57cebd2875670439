#pragma once

#include "kit/core/WindowAttributes.h"

#include <QStringList>
#include <QVariantMap>
#include <exception>

namespace kit {
class Metadata;
class Stage;
} // namespace kit

namespace tesmora {

class AppStores;

// The program's entry: makes the program's stores, creates the kit application with the
// program's metadata, opens the one window, loads the asset library, puts the root object
// on the stage and runs the event loop, whose result is the exit code. A failure during
// start-up is shown in a message box captioned "Error" and ends the program with -1.
class ApplicationMain {
public:
    ApplicationMain() = delete;

    inline static const QString FIRST_FRAME_TRACE = QStringLiteral("First frame shown");

    // Runs the program with the process arguments; returns the exit code.
    static int main(int argc, char** argv);
    // What the fatal start-up dialog says for an error that escaped the start: what failed
    // and what to do, never the exception's own text, which goes to the trace.
    static QString fatalSentence(const std::exception_ptr& error);
    // Needs the QApplication. config may override window and context attributes by name
    // and carry "rootPath"; arguments are the process arguments ("--window-<field>=...").
    // Runs until the event loop ends and returns its result. Throws on a failed start-up.
    static int create(const QVariantMap& config = {}, const QStringList& arguments = {});
    // Creates the root object on the stage's first container, handing it the stores.
    static void start(kit::Stage* stage, AppStores& stores);

    // The six metadata entries, in their order.
    static void storeMetadata(kit::Metadata& meta);
    // The window attributes with config's fields and then the arguments applied.
    static kit::WindowAttributes windowAttributes(const QVariantMap& config, const QStringList& arguments);
};

} // namespace tesmora
