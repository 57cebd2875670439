#include "Tesmora.h"

#include "AppStores.h"
#include "scripts/data/Constants.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/AddEditItemEvent.h"
#include "scripts/events/ApplicationEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/managers/AppManager.h"
#include "scripts/managers/ConsentManager.h"
#include "scripts/services/CheckKill.h"
#include "scripts/services/ProductSite.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/utils/AppUtils.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/AppTemplateConfiguration.h"
#include "scripts/vos/TesmoraItem.h"
#include "themes/AppTheme.h"
#include "views/addEdit/AddEditKestoItem.h"
#include "views/components/UserConsentPopup.h"
#include "views/intro/Landing.h"
#include "views/listing/ListingMain.h"
#include "views/core/notification/NotificationItemView.h"
#include "ui/CoverImagePopup.h"

#include "kit/controls/Alert.h"
#include "kit/core/Application.h"
#include "kit/core/Stage.h"
#include "kit/core/System.h"
#include "kit/core/Window.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/navigation/StackNavigator.h"
#include "kit/popups/PopUpManager.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/time/Timeout.h"
#include "platform/FileIO.h"
#include "platform/Storage.h"

#include <QDate>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace tesmora {
namespace {

constexpr double WIDTH_SHARE = 0.8;
constexpr double HEIGHT_SHARE = 0.86;
constexpr int FIRST_YEAR = 2025;
constexpr double KILL_OVERLAY_ALPHA = 0.4;

} // namespace

Tesmora::Tesmora(AppStores& programStores) : stores(programStores), appManager(&programStores.appManager())
{
    kit::Application* application = kit::Application::current();
    if (!application)
        throw std::logic_error("The root object needs the kit application to exist first");
    kit::Metadata& meta = application->meta();
    Constants::APPLICATION_META.clear();
    for (const QString& key : meta.keys())
        Constants::APPLICATION_META.insert(key, meta.value(key));

    if (kit::Window* window = application->window()) {
        const QSize minimum = minimumWindowSize(kit::System::mainScreenAvailableBounds());
        window->setMinSize(minimum.width(), minimum.height());
    }
    set_statusText(statusNotice(QDate::currentDate().year()));
    set_versionText(QStringLiteral("v") + meta.value(QStringLiteral("version")));
    const QString name = stripVersionWord(meta.value(QStringLiteral("name")));
    meta.set(QStringLiteral("name"), name);
    Constants::APPLICATION_META.insert(QStringLiteral("name"), name);

    appTemplateConfiguration->updateCheckURL = ProductSite::updateFeedUrl();
    AppTheme::initializeTheme();
    AppUtils::createAppDirectories();
    platform::removeAtomicWriteLeftovers(platform::storageDirectory()); // of writes a crash cut short
}

Tesmora::~Tesmora() = default;

QString Tesmora::statusNotice(int year)
{
    return QStringLiteral("\u00A9 %1\u2013%2 Tesmora").arg(FIRST_YEAR).arg(year);
}

QString Tesmora::stripVersionWord(const QString& name)
{
    static const QRegularExpression version(QStringLiteral("(\\d+\\.)?(\\d+\\.)?(\\*|\\d+)"),
                                            QRegularExpression::MultilineOption);
    if (!version.match(name).hasMatch())
        return name;
    QStringList pieces = name.split(QLatin1Char(' '));
    if (pieces.size() >= 2)
        pieces.removeLast();
    return pieces.join(QLatin1Char(' '));
}

QSize Tesmora::minimumWindowSize(const kit::Rectangle& available)
{
    int width = Constants::APP_MIN_WIDTH;
    int height = Constants::APP_MIN_HEIGHT;
    if (available.width > 0)
        width = std::min(width, int(available.width));
    if (available.height > 0)
        height = std::min(height, int(available.height));
    return {width, height};
}

QRect Tesmora::windowGeometry(const kit::Rectangle& screen, const kit::Rectangle& available)
{
    const QSize minimum = minimumWindowSize(available);
    const double screenWidth = screen.width;
    const double screenHeight = screen.height;
    double width = screenWidth * WIDTH_SHARE;
    double height = screenHeight * HEIGHT_SHARE;
    // Enlarged to the minimum or cut to the available area, the size is whole pixels.
    auto fit = [](double value, int minimum, double limit) {
        if (std::trunc(value) < minimum)
            value = minimum;
        if (limit > 0 && value > limit)
            value = std::trunc(limit);
        return value;
    };
    width = fit(width, minimum.width(), available.width);
    height = fit(height, minimum.height(), available.height);
    int x = int(std::floor((screenWidth - width) * 0.5 + 0.5) + screen.x);
    int y = int(std::floor((screenHeight - height) * 0.5 + 0.5) + screen.y);
    const int w = int(std::trunc(width));
    const int h = int(std::trunc(height));
    if (available.width > 0 && available.height > 0) {
        x = std::clamp(x, int(available.x), int(available.x + available.width) - w);
        y = std::clamp(y, int(available.y), int(available.y + available.height) - h);
    }
    return {x, y, w, h};
}

void Tesmora::initialize()
{
    set_layout(std::make_shared<kit::AnchorLayout>());

    navigator = new kit::StackNavigator;
    navigator->set_layoutData(std::make_shared<kit::AnchorLayoutData>(0, 0, statusYPos, 0));
    addChild(navigator);
    addNavigatorScreens();

    _notificationArea = new kit::LayoutGroup;
    // 10 px in from the right edge: a right anchor of -10 would put the toasts' last 10 px
    // outside the window.
    _notificationArea->set_layoutData(std::make_shared<kit::AnchorLayoutData>(std::nullopt, 10, 30, std::nullopt));
    addChild(_notificationArea);
    NotificationManager::getInstance()->set_rootContainer(_notificationArea);
    NotificationManager::getInstance()->setToastMaker(
        [](const NotificationEvent& request) { return new NotificationItemView(request); });
    AppUtils::setCoverPopupMaker([](const QString& source) { return madeView(new CoverImagePopup(source)); });

    ApplicationWithStatusbar::initialize();
    // Read now: a load problem told before consent is asked for waits until it is given,
    // or its alert would lie under the consent popup, unseen.
    _consent = std::make_shared<ConsentManager>(kit::System::applicationStorageDirectory());
    _holdingLoadProblems = _consent->isConsentRequired();
    // Before the first load, so that what it cannot read is told.
    for (const auto& [type, title] : {std::pair{DataManager::COLLECTION_UNREADABLE, COLLECTION_UNREADABLE_TITLE},
                                      std::pair{DataManager::ENTRIES_SKIPPED, ENTRIES_SKIPPED_TITLE},
                                      std::pair{AlertManager::ALERTS_UNREADABLE, ALERTS_UNREADABLE_TITLE}})
        listen(GlobalEventDispatcher::getInstance(), type,
               [this, title = title](kit::Event& e) { showLoadProblem(e, title); });
    // Before consent nothing of the user's is moved: a reminders file that cannot be read
    // stays in its place until consent is given, so that the start that gets past it tells.
    if (_holdingLoadProblems)
        stores.alertManager().deferKeepingAside();
    stores.alertManager().loadAlerts();

    listen(appManager, AppManager::EVENT_KILL, [this](kit::Event& e) { onKill(e); });
    if (stage())
        resizeWindow();
    else
        _addedListener = addEventListener(kit::Event::ADDED_TO_STAGE, this, &Tesmora::onAddedToStage);
    kit::setTimeout([this] { runStartupChecks(); }, STARTUP_CHECK_DELAY_MS, this);
}

void Tesmora::addNavigatorScreens()
{
    // The Discogs search and the bus stay the process's own.
    listing = new ListingMain(&stores.dataManager(), nullptr, &stores.alertManager());

    kit::StackItem::Actions landing{
        {ApplicationEvent::LOGGED_IN, kit::StackAction::NewAction([](kit::Event&) {
             return kit::StackAction::Push(ListingMain::NAMESPACE, [](kit::DisplayObject&) {});
         })}};
    navigator->addItem(kit::StackItem::withClass<Landing>(Landing::NAMESPACE, std::move(landing)));

    const auto addEdit = [this](kit::Event& event) { return onAddEditItem(event); };
    kit::StackItem::Actions userArea{
        {kit::Event::COMPLETE, kit::StackAction::Pop()},
        {AddEditItemEvent::ADD_NEW, kit::StackAction::NewAction(addEdit)},
        {AddEditItemEvent::EDIT, kit::StackAction::NewAction(addEdit)},
    };
    navigator->addItem(kit::StackItem::withDisplayObject(ListingMain::NAMESPACE, listing, std::move(userArea)));

    kit::StackItem::Actions form{{kit::Event::COMPLETE, kit::StackAction::Pop()}};
    navigator->addItem(kit::StackItem::withClass<AddEditKestoItem>(AddEditKestoItem::NAMESPACE, std::move(form)));

    navigator->set_rootItemID(Landing::NAMESPACE);
}

kit::StackAction Tesmora::onAddEditItem(kit::Event& event)
{
    const auto* request = event.as<AddEditItemEvent>();
    // The form edits stored entries; a request without one opens it empty.
    std::shared_ptr<TesmoraItem> entry =
        request ? std::dynamic_pointer_cast<TesmoraItem>(request->value()) : nullptr;
    return kit::StackAction::Push<AddEditKestoItem>(
        AddEditKestoItem::NAMESPACE, [entry](AddEditKestoItem& form) { form.set_editingItem(entry); });
}

void Tesmora::onAddedToStage(kit::Event&)
{
    removeEventListener(_addedListener);
    resizeWindow();
}

void Tesmora::resizeWindow()
{
    kit::Application* application = kit::Application::current();
    kit::Window* window = application ? application->window() : nullptr;
    // A window opened full screen keeps the whole screen.
    if (!window || window->fullscreen())
        return;
    const QRect geometry = windowGeometry(kit::System::mainScreenBounds(), kit::System::mainScreenAvailableBounds());
    if (geometry.isEmpty())
        return;
    window->resize(geometry.width(), geometry.height());
    window->move(geometry.topLeft());
}

void Tesmora::onKill(kit::Event&)
{
    const bool kill = appManager->isKill();
    set_enabled(!kill);
    if (kill && !_killOverlay) {
        _killOverlay = new kit::LayoutGroup;
        _killOverlay->set_backgroundSkin(
            new kit::RectangleSkin(kit::FillStyle::SolidColor(0x000000, KILL_OVERLAY_ALPHA)));
        _killOverlay->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100, 100));
        addChild(_killOverlay);
    } else if (!kill && _killOverlay) {
        removeChild(_killOverlay);
        _killOverlay->deleteLater();
        _killOverlay = nullptr;
    }
}

void Tesmora::showLoadProblem(kit::Event& event, const QString& title)
{
    // The grid or the reminders show less than the user had next: without a word the
    // user would think the records gone, when the file is only kept aside.
    const auto* said = event.as<kit::TextEvent>();
    if (!said)
        return;
    if (_holdingLoadProblems)
        _heldLoadProblems.push_back({title, said->text()});
    else
        kit::Alert::show(said->text(), title, {QStringLiteral("OK")}, {}, this);
}

void Tesmora::showHeldLoadProblems()
{
    kit::Application* application = kit::Application::current();
    if (application && application->exiting()) {
        _holdingLoadProblems = false;
        return;
    }
    // Consent is given: told with the others, in their order.
    stores.alertManager().keepAsideNow();
    _holdingLoadProblems = false;
    for (const auto& [title, text] : std::exchange(_heldLoadProblems, {}))
        kit::Alert::show(text, title, {QStringLiteral("OK")}, {}, this);
}

void Tesmora::runStartupChecks()
{
    // A settings file that is not read leaves every setting at its default: say so, or the
    // person would wonder why their settings do nothing. Like a load problem, it waits for
    // the consent popup to go.
    if (const QString problem = platform::Settings::fileProblem(); !problem.isEmpty())
        _heldLoadProblems.push_back({QStringLiteral("Settings"), problem});
    if (_consent->isConsentRequired()) {
        auto* popup = new UserConsentPopup;
        popup->consentManager = _consent;
        // Accepting removes the popup; declining ends the program, and nothing is shown.
        popup->addEventListener(kit::Event::REMOVED_FROM_STAGE, [root = QPointer<Tesmora>(this)](kit::Event&) {
            if (root)
                root->showHeldLoadProblems();
        });
        kit::PopUpManager::addPopUp(popup, this, true, true);
    } else {
        showHeldLoadProblems();
    }
    // Started whatever the answer: consent gates nothing here (declining ends the program).
    CheckKill();
}

void Tesmora::onApplicationCloseRequest(kit::Event& closeEvent)
{
    closeEvent.preventDefault();
    AppUtils::deleteDiscogsCacheDirectory();
    kit::setTimeout([] { kit::System::exit(0); }, EXIT_DELAY_MS, this);
}

} // namespace tesmora
