#pragma once

#include "views/core/ApplicationWithStatusbar.h"

#include "kit/geom/Rectangle.h"

#include <QRect>
#include <QSize>
#include <memory>
#include <utility>
#include <vector>

namespace kit {
class Event;
class StackAction;
class StackNavigator;
} // namespace kit

namespace tesmora {

class AppManager;
class AppStores;
class ConsentManager;
class ListingMain;

// The root of the program: finishes the start-up its bases begin (window minimum size,
// status-bar texts, the update feed's address, the theme, the storage folders), shows the
// screens in the root navigator, places the notification area, reacts to the remote
// switch with an overlay that disables the screens, sizes the window to a share of the
// main screen, and 2000 ms after initialisation asks for consent when needed and starts
// the remote-switch fetch. When a load finds a collection or reminders file it cannot
// read, or collection entries it had to leave out, an alert says where the file was kept; on a
// first start that alert waits until consent is given, so that it shows above everything.
// A close request becomes an orderly exit one second later.
class Tesmora : public ApplicationWithStatusbar {
    Q_OBJECT
public:
    static constexpr int STARTUP_CHECK_DELAY_MS = 2000;
    static constexpr int EXIT_DELAY_MS = 1000;
    inline static const QString COLLECTION_UNREADABLE_TITLE = QStringLiteral("Collection not read");
    inline static const QString ENTRIES_SKIPPED_TITLE = QStringLiteral("Entries not read");
    inline static const QString ALERTS_UNREADABLE_TITLE = QStringLiteral("Reminders not read");

    // Over the program's stores, which the entry made before it (so the local
    // configuration was read before anything else of the application object). The user
    // area is handed its stores; the screens the navigator makes by class reach theirs
    // through getInstance, which returns these.
    explicit Tesmora(AppStores& stores);
    ~Tesmora() override;

    void resizeWindow();
    void onApplicationCloseRequest(kit::Event& closeEvent) override;

    kit::StackNavigator* navigator = nullptr;
    // The user area: made once, in initialize, and shown again after every visit to the
    // add/edit form with its tab, sort, search and selection as they were.
    ListingMain* listing = nullptr;
    AppStores& stores;
    AppManager* const appManager;
    // The area toasts are stacked in.
    kit::LayoutGroup* notificationArea() const { return _notificationArea; }
    // The overlay shown while the remote switch is on; null otherwise.
    kit::LayoutGroup* killOverlay() const { return _killOverlay; }

    // The window's place and size for a main screen of bounds screen, of which available
    // is what windows may take: 80 % by 86 % of the screen, centred, never smaller than
    // the minimum size and never larger than the available area, inside which it stays.
    static QRect windowGeometry(const kit::Rectangle& screen, const kit::Rectangle& available);
    // The minimum window size, capped to the available area.
    static QSize minimumWindowSize(const kit::Rectangle& available);
    // The application name without a trailing version word ("Name 1.2.3" -> "Name").
    static QString stripVersionWord(const QString& name);
    // The ownership notice of the status bar for the year the program started in.
    static QString statusNotice(int year);

    // What runs STARTUP_CHECK_DELAY_MS after initialisation: asks for consent when it is
    // needed, shows the load problems held until it is given, and starts the remote-switch
    // fetch.
    void runStartupChecks();

protected:
    void initialize() override;

private:
    void addNavigatorScreens();
    // Opens the add/edit form on the request's entry (none: a new entry).
    kit::StackAction onAddEditItem(kit::Event& event);
    void onAddedToStage(kit::Event& event);
    void onKill(kit::Event& event);
    // Tells what a store's load could not read (the event's text) in an alert.
    void showLoadProblem(kit::Event& event, const QString& title);
    // Shows the load problems held while consent was outstanding, in the order told.
    void showHeldLoadProblems();

    std::shared_ptr<ConsentManager> _consent;
    // While consent is outstanding, the load problems to tell once it is given (title, text).
    bool _holdingLoadProblems = false;
    std::vector<std::pair<QString, QString>> _heldLoadProblems;
    kit::LayoutGroup* _notificationArea = nullptr;
    kit::LayoutGroup* _killOverlay = nullptr;
    kit::ListenerId _addedListener;
};

} // namespace tesmora
