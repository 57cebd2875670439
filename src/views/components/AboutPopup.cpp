/*
 * Builds a centred column of labels with a footer bar of links, and takes the window down again.
 * The constructor settles only the title, the close option and the size; the contents are made in
 * initialize, which then passes control to the parent class. The footer links are HTML in one
 * label, so a click arrives as a text event carrying the address to open. The close button and the
 * close event both end in close, which acts only while the window is still a popup.
 */
#include "views/components/AboutPopup.h"

#include "scripts/data/Constants.h"
#include "scripts/services/ProductSite.h"
#include "ui/Spacer.h"
#include "themes/AppTheme.h"
#include "views/components/PopupLinks.h"

#include "kit/controls/Label.h"
#include "kit/core/System.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/popups/PopUpManager.h"
#include "kit/skins/RectangleSkin.h"

namespace tesmora {
namespace {

// Applied to both sides of the application: 1000 by 700 gives a window of 400 by 280.
constexpr double SIZE_SHARE = 0.4;
constexpr quint32 BACKGROUND = 0xF4F4F4;
constexpr quint32 FOOTER_BACKGROUND = 0xE0E0E0;
constexpr double FOOTER_HEIGHT = 40;
constexpr quint32 DESCRIPTION_COLOUR = 0x666666;

// One string for each paragraph. They are shown in this order in a single label, joined by blank
// lines.
const QStringList DESCRIPTION = {
    QStringLiteral("Tesmora is an independent project created to help vinyl and CD collectors catalog their "
                   "collections locally on their computer."),
    QStringLiteral("Tesmora runs entirely on your computer. No background services, analytics, or remote data "
                   "collection are performed by the developer."),
    QStringLiteral("Tesmora optionally allows users to create backups of their collection data within their own "
                   "Google Drive account."),
    QStringLiteral("Tesmora uses the Discogs API to retrieve release metadata."),
    QStringLiteral("Tesmora is not affiliated with or endorsed by Discogs. Discogs\u00AE is a registered trademark "
                   "of Zink Media, LLC."),
};

// The label comes back without a parent, so the caller has to add it to a container.
kit::Label* label(const QString& text, double size, std::optional<quint32> colour = std::nullopt)
{
    auto* l = new kit::Label(text);
    l->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, size, colour));
    return l;
}

QString footerHtml()
{
    // Used twice in the first link: after "mailto:" as the target, and bare as the text shown.
    const QString contact = ProductSite::contactAddress();
    const QStringList links = {
        popupLinkHtml(QStringLiteral("mailto:") + contact, contact),
        popupLinkHtml(ProductSite::page(QStringLiteral("privacy.html")), QStringLiteral("Privacy Policy")),
        popupLinkHtml(ProductSite::page(QStringLiteral("terms.html")), QStringLiteral("Terms of Use")),
        popupLinkHtml(ProductSite::page(QStringLiteral("disclaimer.html")), QStringLiteral("Disclaimer")),
        popupLinkHtml(ProductSite::page(QStringLiteral("data-usage.html")), QStringLiteral("Data Usage")),
    };
    return QStringLiteral("<font size='13'>Contact: ") + links.join(QStringLiteral(" | ")) + QStringLiteral("</font>");
}

} // namespace

AboutPopup::AboutPopup()
{
    set_title(QStringLiteral("About"));
    set_closeEnabled(true);
    // Without a top-level application no size is set here. The size is read once, so a later
    // resize of the application is not followed by this code.
    if (kit::Control* top = kit::PopUpManager::topLevelApplication()) {
        set_width(top->width() * SIZE_SHARE);
        set_height(top->height() * SIZE_SHARE);
    }
    // Escape closes the window as its close button does.
    addEventListener(kit::Event::CLOSE, [this](kit::Event&) { close(); });
}

AboutPopup::~AboutPopup() = default;

void AboutPopup::initialize()
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_gap(4);
    layout->setPadding(20);
    layout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    set_layout(layout);
    set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(BACKGROUND)));

    addChild(label(QStringLiteral("Tesmora"), 22));
    // Looked up without inserting anything; a missing key shows as "Version null (Alpha)".
    const auto version = Constants::APPLICATION_META.constFind(QStringLiteral("version"));
    const QString versionText = version == Constants::APPLICATION_META.constEnd() ? QStringLiteral("null") : *version;
    addChild(label(QStringLiteral("Version ") + versionText + QStringLiteral(" (Alpha)"), 14));
    addChild(new Spacer(1, 10));

    auto* description = label(DESCRIPTION.join(QStringLiteral("\n\n")), 12, DESCRIPTION_COLOUR);
    description->set_wordWrap(true);
    // Takes the full width of the column, which gives the wrapped text a definite line length.
    description->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    addChild(description);

    auto footerLayout = std::make_shared<kit::HorizontalLayout>();
    footerLayout->set_gap(10);
    footerLayout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    footerLayout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    auto* footer = new kit::LayoutGroup;
    footer->set_height(FOOTER_HEIGHT);
    footer->set_layout(footerLayout);
    footer->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(FOOTER_BACKGROUND)));
    auto* links = new kit::Label;
    links->set_htmlText(footerHtml());
    links->addEventListener(kit::TextEvent::LINK, this, &AboutPopup::onLinkOpen);
    footer->addChild(links);
    set_footer(footer);

    // Runs last, when the layout, background, children and footer are already in place.
    TitleWindow::initialize();
}

void AboutPopup::closeButton_triggerHandler(kit::Event&)
{
    close();
}

void AboutPopup::close()
{
    // A second request to close, such as a close event after the button was used, stops here
    // instead of removing and deleting the window twice.
    if (!kit::PopUpManager::isPopUp(this))
        return;
    kit::PopUpManager::removePopUp(this);
    // Deletion waits for the event loop because close is called from the window's own event
    // handlers, which still have to return through this object.
    deleteLater();
}

void AboutPopup::onLinkOpen(kit::Event& event)
{
    // An event of another type gives null here and opens nothing.
    if (const auto* link = event.as<kit::TextEvent>())
        kit::System::openURL(link->text());
}

} // namespace tesmora
