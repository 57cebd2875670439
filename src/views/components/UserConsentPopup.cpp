/*
 * Builds the consent window shown before the program is used and carries out the user's answer.
 * The constructor fixes the title and size, and initialize() stacks the policy summary, the links,
 * a stretching filler and the closing note, with the two buttons in a separate footer. Accepting
 * records consent through the manager the opener supplied and then disposes of the window, while
 * declining ends the process. Link clicks go to the system browser and leave the window open.
 */
#include "views/components/UserConsentPopup.h"

#include "scripts/managers/ConsentManager.h"
#include "scripts/services/ProductSite.h"
#include "ui/Spacer.h"
#include "views/components/PopupLinks.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/core/System.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/popups/PopUpManager.h"
#include "kit/skins/RectangleSkin.h"

namespace tesmora {
namespace {

constexpr double WIDTH_SHARE = 0.6;
constexpr double HEIGHT_SHARE = 0.8;
constexpr quint32 BACKGROUND = 0xF4F4F4;
constexpr quint32 FOOTER_BACKGROUND = 0x0EAEAE;

const QString POLICY_HTML = QStringLiteral(
    "<b>Consent Policy Version:</b> 1.0<br/><b>Last Updated:</b> 7 March 2026<br/><br/>Tesmora is a free desktop "
    "application for managing personal vinyl and CD collections.<br/><br/>Before continuing, please review the "
    "following:<br/><br/><font size='16'><b>Data Storage</b></font><br/><ul><li>Your collection data is stored "
    "locally on your device.</li><li>No collection data is transmitted to the developer.</li><li>No analytics, "
    "tracking, or telemetry is performed.</li><li>Users may optionally add their own images or materials to "
    "collection records.</li></ul><br/><font size='16'><b>Discogs Integration</b></font><br/><ul><li>You may "
    "optionally import release data from Discogs.</li><li>Discogs' metadata is used only to populate your local "
    "collection.</li></ul><br/><font size='16'><b>Google Drive Integration (Optional)</b></font><br/><ul><li>Cloud "
    "backup requires explicit authorization via Google OAuth.</li><li>The application only accesses files it "
    "creates or manages.</li><li>OAuth tokens are stored encrypted on your device.</li><li>No Google user data is "
    "transmitted to the developer or any third party.</li></ul><br/><font size='16'><b>Important Notice</b>"
    "</font><br/><p>This software is provided \u201Cas is,\u201D without warranties of any kind. You are "
    "responsible for maintaining backups of your data.</p>");

const QString NOTE_HTML = QStringLiteral(
    "<font color='#555555'><i>By clicking <b>\u201CAccept and Continue,\u201D</b> you acknowledge that you have "
    "read and agree to the Privacy Policy and Terms of Use.</i></font>");

// A wrapped label's height depends on its width, so each caller also gives it layout data of 100
// percent width; without that, the text would be measured at its own width.
kit::Label* wrappedLabel(const QString& html)
{
    auto* label = new kit::Label;
    label->set_wordWrap(true);
    label->set_htmlText(html);
    return label;
}

} // namespace

// The size is taken once from the application and does not follow later resizing: a 1000 by 800
// application gives a popup of 600 by 640. Without a top-level application no size is set here.
// The close button is turned off so that the user has to answer with one of the two footer
// buttons.
UserConsentPopup::UserConsentPopup()
{
    set_title(QStringLiteral("Welcome to Tesmora"));
    set_closeEnabled(false);
    if (kit::Control* top = kit::PopUpManager::topLevelApplication()) {
        set_width(top->width() * WIDTH_SHARE);
        set_height(top->height() * HEIGHT_SHARE);
    }
}

UserConsentPopup::~UserConsentPopup() = default;

// Children are laid out from top to bottom in the order they are added, so moving an addChild call
// moves that part on screen.
void UserConsentPopup::initialize()
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_gap(4);
    layout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    layout->setPadding(20);
    set_layout(layout);
    set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(BACKGROUND)));
    // The policy is read before it is accepted: its pane scrolls by the keys too.
    set_scrollsByKeys(true);

    auto* policy = wrappedLabel(POLICY_HTML);
    policy->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    addChild(policy);

    // Both links live in one label, separated by a line break, so a single listener serves them;
    // the event's text tells which page was clicked.
    auto* links = wrappedLabel(popupLinkHtml(ProductSite::page(QStringLiteral("privacy.html")),
                                             QStringLiteral("View Privacy Policy")) +
                               QLatin1Char('\n') +
                               popupLinkHtml(ProductSite::page(QStringLiteral("terms.html")),
                                             QStringLiteral("View Terms of Use")));
    links->set_paddingTop(10);
    links->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    links->addEventListener(kit::TextEvent::LINK, this, &UserConsentPopup::onLink);
    addChild(links);

    // The first argument is the percent width, left unset, and the second the percent height. The
    // filler takes the height the texts leave over and so pushes the note down to the bottom of a
    // tall window.
    auto* filler = new Spacer;
    filler->set_layoutData(std::make_shared<kit::VerticalLayoutData>(std::nullopt, 100));
    addChild(filler);

    auto* note = wrappedLabel(NOTE_HTML);
    note->set_paddingTop(10);
    // Wrapped at the pane's width: measured at its own, the line ran out under the bar.
    note->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    addChild(note);

    // The buttons go into a group of their own that is handed over through set_footer() and not
    // added among the texts, so they are no part of the column that holds the policy.
    auto footerLayout = std::make_shared<kit::HorizontalLayout>();
    footerLayout->set_gap(10);
    footerLayout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    footerLayout->setPadding(10);
    auto* footer = new kit::LayoutGroup;
    footer->set_layout(footerLayout);
    footer->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(FOOTER_BACKGROUND)));
    footer->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    auto* decline = new kit::Button(QStringLiteral("Decline and Exit"));
    decline->addEventListener(kit::Button::TRIGGER, this, &UserConsentPopup::onDecline);
    footer->addChild(decline);
    auto* accept = new kit::Button(QStringLiteral("Accept and Continue"));
    accept->addEventListener(kit::Button::TRIGGER, this, &UserConsentPopup::onAccept);
    footer->addChild(accept);
    set_footer(footer);

    TitleWindow::initialize();
}

// Consent is recorded before the window goes away. The popup is first taken off the screen and
// then deleted later, because this code runs inside an event from its own accept button, and
// deleting at once would destroy the sender in the middle of its dispatch.
void UserConsentPopup::onAccept(kit::Event&)
{
    if (consentManager)
        consentManager->recordConsent();
    kit::PopUpManager::removePopUp(this);
    deleteLater();
}

// Leaves consentManager untouched and skips removing the popup, since the whole process ends here.
void UserConsentPopup::onDecline(kit::Event&)
{
    kit::System::exit(0);
}

// The target address travels as the event's text. An event of another type makes the cast return
// null and is ignored.
void UserConsentPopup::onLink(kit::Event& event)
{
    if (const auto* link = event.as<kit::TextEvent>())
        kit::System::openURL(link->text());
}

} // namespace tesmora
