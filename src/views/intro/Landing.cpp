/*
 * Builds the start page: a header, a body with an optional notice, and a navigator that leads from
 * AuthViewLocal to AuthViewGoogle and back. Neither view refers to the other; they dispatch
 * events, and the maps given to the navigator here turn these into a push, a pop or a call of
 * passOn. passOn sends LOGGED_IN on from Landing itself, so an owner can listen to this view
 * alone. Whether the notice appears is a setting that the constructor reads from AppManager and
 * onDNS saves back.
 */
#include "views/intro/Landing.h"

#include "scripts/events/ApplicationEvent.h"
#include "scripts/managers/AppManager.h"
#include "scripts/services/ProductSite.h"
#include "themes/AppTheme.h"
#include "views/components/PopupLinks.h"
#include "views/intro/AuthViewGoogle.h"
#include "views/intro/AuthViewLocal.h"

#include "kit/controls/Check.h"
#include "kit/controls/Label.h"
#include "kit/core/System.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/navigation/StackNavigator.h"
#include "kit/skins/RectangleSkin.h"

namespace tesmora {
namespace {

constexpr quint32 BODY_COLOUR = 0xECECEC;
constexpr quint32 NOTICE_COLOUR = 0xF2F2F2;
constexpr double NOTICE_CORNER = 10;
constexpr quint32 TAGLINE_COLOUR = 0x996633;

// The address serves twice, as the mailto target and as the visible text of the link. A click on
// it arrives at onNoticeLink.
QString noticeHtml()
{
    const QString contact = ProductSite::contactAddress();
    return QStringLiteral(
               "<font size='20' color='#333333'><b><i>This is an Alpha release of Tesmora.</i></b></font><br/><br/>"
               "This means that although it is functional, it is still very raw - like a <font size='20' "
               "color='#cf321d'><b><i>Working skeleton without its flesh.</i></b></font><br/><br/><font "
               "size='12'>In the coming days, you will receive update notifications while running Tesmora, and you "
               "will be able to update your copy to the latest version automatically. This is a self-hosted "
               "project. Please feel free to raise requests/problems directly to this address: ") +
           popupLinkHtml(QStringLiteral("mailto:") + contact, contact) +
           QStringLiteral("</font><br/><br/><i>Happy Collecting!</i>");
}

// Centres horizontally only. Callers add padding, gap and, for the body, a vertical alignment,
// each to its own new layout.
std::shared_ptr<kit::VerticalLayout> centredColumn()
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    return layout;
}

} // namespace

// Read once here: initialize goes by this copy of the setting.
Landing::Landing() : isDNSWelcomeMessage(AppManager::getInstance()->isDNSWelcomeMessage()) {}

Landing::~Landing() = default;

void Landing::initialize()
{
    auto layout = centredColumn();
    layout->setPadding(20);
    layout->set_gap(20);
    set_layout(layout);

    auto* header = new kit::LayoutGroup;
    header->set_layout(centredColumn());
    header->set_layoutData(std::make_shared<kit::VerticalLayoutData>(80));
    header->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    auto* name = new kit::Label(QStringLiteral("Tesmora"));
    name->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 20));
    header->addChild(name);
    auto* tagline = new kit::Label(QStringLiteral("Some memories come with their own soundtrack"));
    tagline->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, AppTheme::FONT_SIZE, TAGLINE_COLOUR, {}, true));
    header->addChild(tagline);
    addChild(header);

    auto bodyLayout = centredColumn();
    bodyLayout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    bodyLayout->set_gap(20);
    bodyLayout->setPadding(20);
    auto* body = new kit::LayoutGroup;
    body->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(BODY_COLOUR)));
    body->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100, 100));
    body->set_layout(bodyLayout);
    addChild(body);

    // With the setting on, blockTextContainer and _check are not created here, and onDNS, which
    // uses both, is not bound either.
    if (!isDNSWelcomeMessage)
        buildNotice(body);

    authNavigator = new kit::StackNavigator;
    authNavigator->set_layoutData(std::make_shared<kit::VerticalLayoutData>(80, 100));
    // Both views share this action for LOGGED_IN. The explicit this-> is needed because the local
    // variable has the method's name and hides it.
    auto passOn = kit::StackAction::Listener([this](kit::Event& e) { this->passOn(e); });
    // Views are addressed by their NAMESPACE strings, so the id pushed here must be the one
    // AuthViewGoogle is registered under below.
    auto toDrive =
        kit::StackAction::NewAction([](kit::Event&) { return kit::StackAction::Push(AuthViewGoogle::NAMESPACE); });
    authNavigator->addItem(kit::StackItem::withClass<AuthViewLocal>(
        AuthViewLocal::NAMESPACE, {{kit::Event::CHANGE, toDrive}, {ApplicationEvent::LOGGED_IN, passOn}}));
    // COMPLETE comes from the view's "< Back" button, and the pop returns to AuthViewLocal.
    authNavigator->addItem(kit::StackItem::withClass<AuthViewGoogle>(
        AuthViewGoogle::NAMESPACE,
        {{kit::Event::COMPLETE, kit::StackAction::Pop()}, {ApplicationEvent::LOGGED_IN, passOn}}));
    body->addChild(authNavigator);
    // Set after both items are registered, since the id has to name one of them. AuthViewLocal is
    // thereby the first view shown.
    authNavigator->set_rootItemID(AuthViewLocal::NAMESPACE);

    kit::LayoutGroup::initialize();
}

void Landing::buildNotice(kit::LayoutGroup* body)
{
    auto layout = centredColumn();
    layout->set_paddingLeft(20);
    layout->set_paddingRight(20);
    layout->set_paddingTop(12);
    layout->set_paddingBottom(12);
    layout->set_gap(30);
    auto* skin = new kit::RectangleSkin(kit::FillStyle::SolidColor(NOTICE_COLOUR));
    skin->set_cornerRadius(NOTICE_CORNER);
    blockTextContainer = new kit::LayoutGroup;
    blockTextContainer->set_backgroundSkin(skin);
    blockTextContainer->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    blockTextContainer->set_layout(layout);

    auto* notice = new kit::Label;
    notice->set_wordWrap(true);
    notice->set_layoutData(std::make_shared<kit::VerticalLayoutData>(80));
    kit::TextFormat format(AppTheme::DEFAULT_FONT, 14);
    format.align = kit::TextFormatAlign::CENTER;
    notice->set_textFormat(format);
    notice->set_htmlText(noticeHtml());
    notice->addEventListener(kit::TextEvent::LINK, this, &Landing::onNoticeLink);
    blockTextContainer->addChild(notice);

    _check = new kit::Check(QStringLiteral("Do not show again"));
    _check->addEventListener(kit::Event::CHANGE, this, &Landing::onDNS);
    blockTextContainer->addChild(_check);
    body->addChild(blockTextContainer);
}

// Ticking the box hides the whole notice, the box included, so the choice cannot be undone from
// this page. Taking the notice out of the layout as well frees its space for the navigator, which
// asks for 100 percent of the height.
void Landing::onDNS(kit::Event&)
{
    const bool selected = _check->selected();
    blockTextContainer->set_visible(!selected);
    blockTextContainer->set_includeInLayout(!selected);
    AppManager::getInstance()->saveDNSWelcomeMessage(selected);
}

// The link's target arrives as the text of the event; an event of another type is ignored.
void Landing::onNoticeLink(kit::Event& event)
{
    if (const auto* link = event.as<kit::TextEvent>())
        kit::System::openURL(link->text());
}

void Landing::passOn(kit::Event& event)
{
    dispatchEvent(event);
}

} // namespace tesmora
