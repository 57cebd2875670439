/*
 * Builds the Google Drive sign-in view and takes it from a saved or fresh sign-in to the connected
 * state. initialize lays out the controls for the mode in isOpenAsPopup and starts the timers;
 * checkSavedAuth or the connect button then begins an attempt with the shared GoogleAuth. Success
 * comes back through guardedCompletion to applyAuthComplete on the main thread, while a failure
 * arrives as an event at onAuthFailed, which acts only while _attempting is set. Leaving, closing,
 * disposing and destruction all stop the timers, whose callbacks use the view.
 */
#include "views/intro/AuthViewGoogle.h"

#include "scripts/events/ApplicationEvent.h"
#include "scripts/services/ProductSite.h"
#include "themes/AppTheme.h"
#include "views/components/CloseKeysHint.h"
#include "views/components/DriveSyncOptions.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/core/Stage.h"
#include "kit/core/System.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/popups/PopUpManager.h"
#include "kit/skins/RectangleSkin.h"
#include "platform/MainThread.h"

#include <mutex>

namespace tesmora {
namespace {

constexpr quint32 POPUP_COLOUR = 0xF4F4F4;
constexpr quint32 TITLE_COLOUR = 0x333333;
constexpr quint32 BOX_BORDER = 0xCCCCCC;
constexpr quint32 NOTE_BORDER = 0xFFCC33;
constexpr quint32 NOTE_COLOUR = 0x663300;
// The keys hint's distance from the popup's right and bottom edges.
constexpr double HINT_MARGIN = 8;

const QString EXPLANATION_HTML = QStringLiteral(
    "<b>When you click \u201CConnect to Google Drive\u201D:</b><br/><ul><li>You will be redirected to Google to "
    "authorize access.</li><li>Tesmora will request permission to create and manage its own backup files.</li><li>The "
    "application cannot browse or access files in your Google Drive other than those it creates or manages.</li><li>"
    "Access can be revoked anytime from your Google Account settings.</li></ul><br/>Tesmora does not transmit your "
    "Google data to the developer or any third party.");
const QString ARTWORK_NOTE = QStringLiteral(
    "Album artwork displayed in Discogs search results is retrieved via the Discogs API. Images may be temporarily "
    "cached locally to improve browsing performance. Cached images are not included in Google Drive backups and are "
    "not redistributed.");
// The label holds a single event link, so onRemoveAuth runs on kit::TextEvent::LINK without
// looking at which link was clicked; a second link in this string would trigger the removal too.
const QString REMOVE_AUTH_HTML = QStringLiteral("<font size='12'><a href='event:removeAuth'><font color='#1a73e8'><u>"
                                                "Remove saved authentication</u></font></a></font>");

QString introductionHtml()
{
    // The address is a setting: escaped, so it can add no markup.
    const QString contact = ProductSite::contactAddress().toHtmlEscaped();
    return QStringLiteral(
               "Connect to Google Drive to enable secure cloud backups of your kesto data. This allows you to "
               "restore your collection if you switch devices or reinstall the app. Currently available for "
               "limited users. Request for access to <font color='#1a73e8'><u><a href='mailto:") +
           contact + QStringLiteral("'>") + contact + QStringLiteral("</a></u></font>.");
}

// Visibility and layout change together, because a control that is merely invisible would keep its
// place in the column. Null is accepted: driveSyncOptions does not exist in landing mode, yet
// applyAuthComplete and onRemoveAuth pass it without a test.
void showInLayout(kit::Control* control, bool shown)
{
    if (!control)
        return;
    control->set_visible(shown);
    control->set_includeInLayout(shown);
}

// The face is whatever AppTheme::DEFAULT_FONT names. Omitted values are passed on as empty
// optionals, so arial(14, {}, {}, true) gives the size and italic and leaves colour and bold
// unset.
kit::TextFormat arial(double size, std::optional<quint32> colour = {}, std::optional<bool> bold = {},
                      std::optional<bool> italic = {})
{
    return kit::TextFormat(AppTheme::DEFAULT_FONT, size, colour, bold, italic);
}

// Each call makes a new layout, so the padding that buildBox adds to its own does not reach the
// scroller's column.
std::shared_ptr<kit::VerticalLayout> centredColumn(double gap)
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    layout->set_gap(gap);
    return layout;
}

} // namespace

// What a sign-in's completion holds of the view: the view while it lives. A completion on
// another thread posts itself to the main thread under the mutex, so the view cannot end
// between the test and the post; the post itself is dropped when the view ends first.
struct AuthViewGoogle::Guard {
    // Held by the destructor while it clears the pointer, and by a completion on another thread
    // while it tests and uses it.
    std::mutex mutex;
    // Set from the constructor until the destructor clears it. The guard itself can outlive the
    // view, as each completion shares its ownership.
    AuthViewGoogle* view = nullptr;
};

AuthViewGoogle::AuthViewGoogle() : oauthHandler(GoogleAuth::getInstance()), _guard(std::make_shared<Guard>())
{
    _guard->view = this;
}

// The mode flag has to be set before addPopUp, because initialize reads it to choose the layout
// and the controls. On a 1920 x 1080 screen the share of 0.6 gives a popup of 1152 x 648.
// closePopup schedules the deletion itself, so the returned pointer is not the caller's to delete
// and must not be used after the popup has closed.
AuthViewGoogle* AuthViewGoogle::openPopup()
{
    const kit::Rectangle screen = kit::System::mainScreenBounds();
    auto* view = new AuthViewGoogle();
    view->isOpenAsPopup = true;
    view->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(POPUP_COLOUR)));
    view->set_width(screen.width * POPUP_SCREEN_SHARE);
    view->set_height(screen.height * POPUP_SCREEN_SHARE);
    kit::PopUpManager::addPopUp(view, kit::PopUpManager::topLevelApplication(), true, true);
    return view;
}

AuthViewGoogle::~AuthViewGoogle()
{
    {
        // Waits for a completion that is just posting from another thread, then makes later ones
        // find null.
        std::lock_guard lock(_guard->mutex);
        _guard->view = nullptr;
    }
    stopTimers();
}

void AuthViewGoogle::initialize()
{
    // What the view explains scrolls when the room it is given is too low for it all (a
    // 1300 x 900 window, a first start's notice above the page); what leaves the view stays
    // in sight below it: "< Back" on the page, the keys hint inside the popup's corner.
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_gap(10);
    // The scroller spans the full width, so this alignment shows on the narrower child below it:
    // the hint goes to the right in a popup, the button to the centre otherwise.
    layout->set_horizontalAlign(isOpenAsPopup ? kit::HorizontalAlign::RIGHT : kit::HorizontalAlign::CENTER);
    if (isOpenAsPopup) {
        layout->set_paddingRight(HINT_MARGIN);
        layout->set_paddingBottom(HINT_MARGIN);
    }
    set_layout(layout);

    _scroller = new kit::ScrollContainer;
    _scroller->set_layout(centredColumn(10));
    _scroller->set_contentFillsView(true);
    _scroller->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100, 100));
    addChild(_scroller);
    kit::ScrollContainer* column = _scroller;

    auto* title = new kit::Label(QStringLiteral("Cloud Backup (Optioal)"));
    title->set_textFormat(arial(14, TITLE_COLOUR, true));
    column->addChild(title);

    auto* introduction = new kit::Label;
    introduction->set_wordWrap(true);
    introduction->set_layoutData(std::make_shared<kit::VerticalLayoutData>(60));
    kit::TextFormat introFormat = arial(AppTheme::FONT_SIZE);
    introFormat.align = kit::TextFormatAlign::CENTER;
    introduction->set_textFormat(introFormat);
    introduction->set_htmlText(introductionHtml());
    column->addChild(introduction);

    buildBox(column);

    if (isOpenAsPopup) {
        keysContainer = new CloseKeysHint;
        addChild(keysContainer);
    } else {
        btnBack = new kit::Button(QStringLiteral("< Back"));
        btnBack->addEventListener(kit::Button::TRIGGER, this, &AuthViewGoogle::onBackButton);
        addChild(btnBack);
    }

    // The handler is shared, so failures of attempts begun elsewhere can arrive here too;
    // onAuthFailed tells them apart by _attempting.
    listen(oauthHandler, GoogleAuth::EVENT_AUTH_FAILED, [this](kit::Event& e) { onAuthFailed(e); });

    kit::LayoutGroup::initialize();

    // Before this fires, neither a key nor an outside click closes the popup. The callback empties
    // its handle first, so that timersPending stops counting a timer that has run and stopTimers
    // does not clear it again; the other two timers do the same.
    if (isOpenAsPopup)
        _armTimer = kit::setTimeout(
            [this] {
                _armTimer = {};
                attachCloseListeners();
            },
            CLOSE_KEYS_DELAY_MS, this);
    // Runs in both modes. When a saved sign-in is found, loading it starts about 1000 ms after
    // this point: 500 ms here and 500 ms more in checkSavedAuth.
    _checkTimer = kit::setTimeout(
        [this] {
            _checkTimer = {};
            checkSavedAuth();
        },
        SAVED_CHECK_DELAY_MS, this);
}

// Fills the bordered box from top to bottom in the order of the addChild calls. The status, the
// mode's follow-up control and the removal link are created here but hidden, so that later
// handlers only have to switch them on.
void AuthViewGoogle::buildBox(kit::ScrollContainer* column)
{
    auto* boxSkin = new kit::RectangleSkin(kit::FillStyle::None(), kit::LineStyle::SolidColor(1, BOX_BORDER));
    boxSkin->set_cornerRadius(5);
    auto boxLayout = centredColumn(10);
    boxLayout->setPadding(16);
    auto* box = new kit::LayoutGroup;
    box->set_layoutData(std::make_shared<kit::VerticalLayoutData>(80));
    box->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    box->set_backgroundSkin(boxSkin);
    box->set_layout(boxLayout);
    column->addChild(box);

    auto* explanation = new kit::Label;
    explanation->set_wordWrap(true);
    explanation->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    explanation->set_htmlText(EXPLANATION_HTML);
    box->addChild(explanation);

    auto* note = new kit::LayoutGroup;
    note->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    note->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    note->set_backgroundSkin(
        new kit::RectangleSkin(kit::FillStyle::None(), kit::LineStyle::SolidColor(1, NOTE_BORDER)));
    note->set_layout(std::make_shared<kit::AnchorLayout>());
    auto* noteText = new kit::Label(ARTWORK_NOTE);
    noteText->set_wordWrap(true);
    noteText->set_textFormat(arial(12, NOTE_COLOUR));
    noteText->set_layoutData(kit::AnchorLayoutData::fill(10));
    note->addChild(noteText);
    box->addChild(note);

    btnAuth = new kit::Button(QStringLiteral("Connect to Google Drive"));
    btnAuth->set_variant(AppTheme::THEME_BUTTON_LARGE_GREEN);
    btnAuth->addEventListener(kit::Button::TRIGGER, this, &AuthViewGoogle::onAuthRequest);
    box->addChild(btnAuth);

    lblStatus = new kit::Label;
    lblStatus->set_wordWrap(true);
    kit::TextFormat statusFormat = arial(14, {}, {}, true);
    statusFormat.align = kit::TextFormatAlign::CENTER;
    lblStatus->set_textFormat(statusFormat);
    // The box's width: a long status (a failure naming a file) wraps inside it.
    lblStatus->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    showInLayout(lblStatus, false);
    box->addChild(lblStatus);

    // Only one branch runs, so driveSyncOptions stays null in landing mode and btnProceed stays
    // null in popup mode.
    if (isOpenAsPopup) {
        driveSyncOptions = new DriveSyncOptions;
        driveSyncOptions->addEventListener(DriveSyncOptions::EVENT_ACTION_TAKEN, this,
                                           &AuthViewGoogle::onDriveSyncOptionTaken);
        showInLayout(driveSyncOptions, false);
        box->addChild(driveSyncOptions);
    } else {
        btnProceed = new kit::Button(QStringLiteral("Go into Kesto"));
        btnProceed->addEventListener(kit::Button::TRIGGER, this, &AuthViewGoogle::onProceedToKesto);
        showInLayout(btnProceed, false);
        box->addChild(btnProceed);
    }

    lblRemoveAuth = new kit::Label;
    lblRemoveAuth->set_textFormat(arial(11));
    lblRemoveAuth->set_htmlText(REMOVE_AUTH_HTML);
    lblRemoveAuth->addEventListener(kit::TextEvent::LINK, this, &AuthViewGoogle::onRemoveAuth);
    showInLayout(lblRemoveAuth, false);
    box->addChild(lblRemoveAuth);
}

// Replaces the whole text; a caller that wants to keep the earlier lines, as applyAuthComplete
// does, has to pass them in again. The first call also brings the hidden label into the layout.
void AuthViewGoogle::setStatus(const QString& text)
{
    lblStatus->set_text(text);
    showInLayout(lblStatus, true);
}

// A null answer means there is nothing to resume and leaves the view as built. Otherwise the
// message stands for RESUME_DELAY_MS before the load begins, with the connect button off so that
// no other attempt can be started from it meanwhile.
void AuthViewGoogle::checkSavedAuth()
{
    if (oauthHandler->checkIfSavedAuthExists().isNull())
        return;
    setStatus(QStringLiteral("Found existing authentication. Connecting to Google Drive..."));
    btnAuth->set_enabled(false);
    _resumeTimer = kit::setTimeout(
        [this] {
            _resumeTimer = {};
            resumeSavedAuth();
        },
        RESUME_DELAY_MS, this);
}

// The flag is raised before the call, so that a failure reported while loadSaved is still running
// counts as this view's. onAuthRequest keeps the same order.
void AuthViewGoogle::resumeSavedAuth()
{
    _attempting = true;
    oauthHandler->loadSaved(guardedCompletion());
}

void AuthViewGoogle::onAuthRequest(kit::Event&)
{
    setStatus(QStringLiteral("Opening browser for authentication..."));
    // Stays off until onAuthFailed or onRemoveAuth turns it on again, so repeated clicks cannot
    // start several sign-ins.
    btnAuth->set_enabled(false);
    _attempting = true;
    oauthHandler->startAuth(guardedCompletion());
}

// The callback holds a copy of the shared guard instead of a bare view pointer, so it may be kept
// longer than the view exists. A late call finds a null view and does nothing.
GoogleAuth::Completion AuthViewGoogle::guardedCompletion()
{
    return [guard = _guard](const QString& accessToken) {
        // The main thread alone sets and clears the view.
        if (platform::isMainThread()) {
            // No lock is taken on this path. The destructor locks the same mutex, which is not
            // recursive, so holding it through applyAuthComplete could deadlock if the view were
            // destroyed within that call.
            if (guard->view)
                guard->view->applyAuthComplete(accessToken);
            return;
        }
        // Held until onAuthComplete has posted its call. A destructor that starts on the main
        // thread meanwhile has to wait, so the view handed to postToMain is still whole.
        std::lock_guard lock(guard->mutex);
        if (guard->view)
            guard->view->onAuthComplete(accessToken);
    };
}

void AuthViewGoogle::onAuthComplete(const QString& accessToken)
{
    if (platform::isMainThread()) {
        applyAuthComplete(accessToken);
        return;
    }
    // Nothing of the view is touched here, off the main thread; the view is alive now
    // (the caller knows) and the call is dropped if it ends before the loop turns.
    platform::postToMain(this, [this, accessToken] { applyAuthComplete(accessToken); });
}

// Ends the attempt, then shows the result. A null token only clears the flag. Otherwise the new
// lines go below the progress text, so "Opening browser for authentication..." is followed by
// "Authentication successful!" and the welcome; without user information the name is an empty
// string.
void AuthViewGoogle::applyAuthComplete(const QString& accessToken)
{
    _attempting = false;
    if (accessToken.isNull())
        return;
    const std::optional<GoogleAuth::UserInfo> user = oauthHandler->userRedableInfo();
    const QString name = user ? user->userName : QString();
    // Plain text: the user's name is whatever the account calls itself.
    setStatus(lblStatus->text() + QStringLiteral("\nAuthentication successful!\nWelcome ") + name +
              QStringLiteral("! You're connected to Google Drive."));
    showInLayout(lblRemoveAuth, true);
    showInLayout(driveSyncOptions, true);
    // btnBack is created only in landing mode and so stands for that mode here.
    if (btnBack) {
        btnBack->set_enabled(false);
        showInLayout(btnProceed, true);
    }
    // What to use next ends the content: it comes into sight, also where the view scrolls.
    _scroller->scrollToEnd();
}

// Ignored unless an attempt of this view is open; lowering the flag at once means a second report
// of the same attempt is ignored as well. An event that is not a TextEvent leaves just the prefix
// "Authentication failed: ".
void AuthViewGoogle::onAuthFailed(kit::Event& event)
{
    if (!_attempting)
        return;
    _attempting = false;
    const auto* failure = event.as<kit::TextEvent>();
    // The attempt's own line ("Opening browser…", "Connecting…") ended with it: kept above
    // the failure, it would read as still under way.
    setStatus(QStringLiteral("Authentication failed: ") + (failure ? failure->text() : QString()));
    btnAuth->set_enabled(true);
}

void AuthViewGoogle::onRemoveAuth(kit::Event&)
{
    const platform::Done removed = oauthHandler->clearSavedAuth();
    // Signed out either way; the link stays while the file is still there, for another try.
    if (removed)
        setStatus(
            QStringLiteral("Saved authentication removed. You may need to authenticate again to access Google Drive."));
    else
        setStatus(removed.failure().sentence);
    // The result converts to true on success, so the link disappears then and stays after a
    // failure. The options go and the connect button comes back in both cases.
    showInLayout(lblRemoveAuth, !removed);
    showInLayout(driveSyncOptions, false);
    btnAuth->set_enabled(true);
}

// The timers go first, so that a waiting resumeSavedAuth cannot start a sign-in after the user has
// moved on. The flag is lowered before cancelAuth, so that a failure event raised by the
// cancelling would not be shown. The dispatch comes last, as a listener may take the view away.
void AuthViewGoogle::onProceedToKesto(kit::Event&)
{
    stopTimers();
    _attempting = false;
    oauthHandler->cancelAuth();
    ApplicationEvent loggedIn(ApplicationEvent::LOGGED_IN);
    dispatchEvent(loggedIn);
}

// Keeps the order of onProceedToKesto for the same reasons. In Landing, COMPLETE pops this view
// off the navigator, so no work on the view should follow the dispatch.
void AuthViewGoogle::onBackButton(kit::Event&)
{
    stopTimers();
    _attempting = false;
    oauthHandler->cancelAuth();
    dispatchEvent(kit::Event::COMPLETE);
}

void AuthViewGoogle::onDriveSyncOptionTaken(kit::Event&)
{
    if (isOpenAsPopup)
        closePopup();
}

void AuthViewGoogle::attachCloseListeners()
{
    _closeListeners.attach(
        this, [this](kit::KeyboardEvent& key) { onKeyDown(key); },
        [this](kit::MouseEvent& click) { onMouseClick(click); });
}

void AuthViewGoogle::onKeyDown(kit::KeyboardEvent& event)
{
    if (kit::PopUpManager::isCloseKeyFor(this, event))
        closePopup();
}

void AuthViewGoogle::onMouseClick(kit::MouseEvent& event)
{
    if (kit::PopUpManager::isClickOutside(this, event))
        closePopup();
}

// Reached from a key, an outside click or a choice in the options. A second call finds the view no
// longer a popup and returns, so the deletion is scheduled once. deleteLater lets the handler that
// called this finish on a live object; until the event loop deletes the view, a completion can
// still be applied to it.
void AuthViewGoogle::closePopup()
{
    _closeListeners.clear();
    stopTimers();
    if (!kit::PopUpManager::isPopUp(this))
        return;
    kit::PopUpManager::removePopUp(this);
    // Not disposed: a browser sign-in still running goes on and saves its tokens.
    deleteLater();
}

// Loops over pointers so that the members themselves are emptied. A repeated call finds empty
// handles and clears nothing, which matters because the destructor calls this again after
// closePopup.
void AuthViewGoogle::stopTimers()
{
    for (kit::TimeoutId* timer : {&_armTimer, &_checkTimer, &_resumeTimer}) {
        if (*timer)
            kit::clearTimeout(*timer);
        *timer = {};
    }
}

// Unlike closePopup, this cancels a sign-in still running. The test at the top makes a repeated
// call do nothing, and the base class comes last, once the view's own timers and listeners are
// gone.
void AuthViewGoogle::dispose()
{
    if (disposed())
        return;
    stopTimers();
    _closeListeners.clear();
    _attempting = false;
    oauthHandler->cancelAuth();
    kit::LayoutGroup::dispose();
}

} // namespace tesmora
