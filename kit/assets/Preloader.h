#pragma once

#include "kit/events/EventDispatcher.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace kit {

class AssetLibrary;

// Makes asset libraries ready before the application shows anything: libraries already in
// memory are registered as they are, named ones are read from their manifests
// (Assets::libraryPath). Dispatches "progress" (a ProgressEvent counting libraries) after
// each one and "complete" once all are registered. Main thread only.
class Preloader : public EventDispatcher {
public:
    Preloader();
    ~Preloader() override;

    void addLibrary(std::shared_ptr<AssetLibrary> library);
    void addLibraryName(const QString& name);
    const std::vector<std::shared_ptr<AssetLibrary>>& libraries() const { return _libraries; }
    const QStringList& libraryNames() const { return _names; }

    // Registers and loads everything added, in order (libraries first, then names). A name
    // without a manifest path or a manifest that cannot be read throws AssetError naming
    // the path; "complete" is not dispatched then. A second call does nothing.
    void load();
    bool complete() const { return _complete; }

private:
    std::vector<std::shared_ptr<AssetLibrary>> _libraries;
    QStringList _names;
    bool _started = false;
    bool _complete = false;
};

} // namespace kit
