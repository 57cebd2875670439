#pragma once

#include <QString>
#include <memory>

namespace tesmora {

// Where an entry's setters send the names they feed to the form's auto-complete lists
// (the country, the four acquisition people). The store that builds or holds an entry
// gives it its sink; an entry without one uses the default sink, which the program's
// store sets for itself. Main thread only, like the setters that call it.
class EntryNameSink {
public:
    virtual ~EntryNameSink() = default;

    virtual void addCountry(const QString& text) = 0;
    virtual void addPerson(const QString& text) = 0;

    // The sink of entries that were given none; may be empty.
    static std::shared_ptr<EntryNameSink> defaultSink();
    static void setDefaultSink(const std::weak_ptr<EntryNameSink>& sink);
};

} // namespace tesmora
