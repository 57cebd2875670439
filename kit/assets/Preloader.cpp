/*
 * Registers the libraries in hand, then loads the named ones, dispatching progress after each and
 * completion at the end. Everything must be added before load(), which runs once.
 */
#include "kit/assets/Preloader.h"

#include "kit/assets/AssetError.h"
#include "kit/assets/AssetLibrary.h"
#include "kit/assets/Assets.h"
#include "kit/events/Event.h"

namespace kit {

Preloader::Preloader() = default;
Preloader::~Preloader() = default;

void Preloader::addLibrary(std::shared_ptr<AssetLibrary> library)
{
    if (library)
        _libraries.push_back(std::move(library));
}

void Preloader::addLibraryName(const QString& name)
{
    _names.append(name);
}

void Preloader::load()
{
    if (_started)
        return;
    // Set before the work, so a listener that calls load() again returns at once; so does a call
    // after a throw.
    _started = true;
    // One library and two names report 1, 2 and 3 of 3.
    const qint64 total = qint64(_libraries.size()) + _names.size();
    qint64 loaded = 0;
    auto progress = [&] {
        ++loaded;
        ProgressEvent event(ProgressEvent::PROGRESS, loaded, total);
        dispatchEvent(event);
    };
    for (const auto& library : _libraries) {
        Assets::registerLibrary(library->name(), library);
        progress();
    }
    for (const QString& name : _names) {
        const QString path = Assets::libraryPath(name);
        if (path.isEmpty())
            throw AssetError(QStringLiteral("No manifest known for the asset library"), name);
        Assets::registerLibrary(name, AssetLibrary::fromManifest(path));
        progress();
    }
    _complete = true;
    dispatchEvent(Event::COMPLETE);
}

} // namespace kit
