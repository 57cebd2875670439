/*
 * Builds the bar once in initialize and from then on only reacts: to a window resize, a key in the
 * search box, or a click on the About icon or the backup link. A resize comes in through the
 * global dispatcher and merely marks the size invalid; the next update derives the box's width
 * from the header's. A search goes from the key handler through trimming to an event on the header
 * and, for the second scope, to the search manager. The child pointers are null until initialize
 * has run, so update checks the box before touching it.
 */
#include "views/listing/UserAreaHeader.h"

#include "scripts/events/ApplicationEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/events/SearchEvent.h"
#include "scripts/services/DiscogsSearchManager.h"
#include "ui/SearchTextInput.h"
#include "ui/Spacer.h"
#include "themes/AppTheme.h"
#include "views/components/AboutPopup.h"
#include "views/intro/AuthViewGoogle.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/KeyClick.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/PopUpListView.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/popups/PopUpManager.h"
#include "kit/skins/RectangleSkin.h"

namespace tesmora {
namespace {

constexpr int KEY_ENTER = 13;

// The codes are compared by hand because QChar::isSpace also accepts characters such as the
// no-break space (160), which has to survive in a title.
bool isTrimmed(QChar c)
{
    const ushort code = c.unicode();
    return (code >= 9 && code <= 13) || code == 32;
}

std::shared_ptr<kit::HorizontalLayout> middleRow(double gap)
{
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_gap(gap);
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    return layout;
}

// Takes a percent width of 100, so it grows into the room the fixed parts leave. One stands on
// each side of the search bar and pushes it to the middle.
Spacer* filler()
{
    auto* spacer = new Spacer();
    spacer->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0));
    return spacer;
}

} // namespace

// The order is part of the contract: onSearchKeyboardInput tells the scopes apart by index, 0 for
// the collection and 1 for Discogs. Reordering the list means changing those tests too.
std::shared_ptr<kit::ArrayCollection<QString>> SearchType::values()
{
    return std::make_shared<kit::ArrayCollection<QString>>(std::vector<QString>{Collection, Discogs});
}

// A null argument falls back to the shared manager. The pointer is borrowed: the destructor leaves
// the manager alone.
UserAreaHeader::UserAreaHeader(DiscogsSearchManager* discogsSearch)
    : _discogsSearch(discogsSearch ? discogsSearch : DiscogsSearchManager::getInstance())
{
    set_height(HEIGHT);
}

UserAreaHeader::~UserAreaHeader()
{
    // The dispatcher is shared by the program and not tied to this header's life. If the listener
    // stayed registered, a later resize would call into a destroyed object.
    GlobalEventDispatcher::getInstance()->removeEventListener(ApplicationEvent::RESIZED, this,
                                                             &UserAreaHeader::onApplicationResized);
}

QString UserAreaHeader::trimSearchText(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Testing the bounds first keeps at() in range, also for an empty text. A space, a tab,
    // "Abba", a space and a line feed make 8 characters: start stops at 2, end at 6, and mid(2, 4)
    // gives "Abba". In an all-blank text start runs up to end, the second loop does nothing and
    // the result is empty.
    while (start < end && isTrimmed(text.at(start)))
        ++start;
    while (end > start && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

void UserAreaHeader::initialize()
{
    set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(0xC4B7D7)));
    auto layout = middleRow(0);
    layout->set_paddingLeft(20);
    layout->set_paddingRight(20);
    set_layout(layout);

    auto* left = new kit::LayoutGroup();
    left->set_width(300);
    left->set_layout(middleRow(6));
    auto* title = new kit::Label(QStringLiteral("TK"));
    title->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 14));
    left->addChild(title);
    addChild(left);

    addChild(filler());
    addChild(getSearchBar());
    addChild(filler());

    auto* right = new kit::LayoutGroup();
    // The same width as the left group, so that the two fillers come out equal and the search
    // stays centred.
    right->set_width(300);
    auto rightRow = middleRow(6);
    rightRow->set_horizontalAlign(kit::HorizontalAlign::RIGHT);
    right->set_layout(rightRow);

    auto* info = new kit::AssetLoader(QStringLiteral("images/icoInfo.png"));
    info->set_buttonMode(true);
    // Makes the icon as a whole the target of the click, not the image inside it.
    info->set_mouseChildren(false);
    info->set_toolTip(QStringLiteral("About"));
    info->addEventListener(kit::MouseEvent::CLICK, this, &UserAreaHeader::onInfoClicked);
    kit::clickOnKeys(*info);
    right->addChild(info);
    _infoIcon = info;

    auto* separator = new kit::Label(QStringLiteral("|"));
    separator->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, AppTheme::FONT_SIZE, 0xCCCCCC));
    right->addChild(separator);

    auto* backup = new kit::Label(QStringLiteral("Backup to Drive"));
    backup->set_buttonMode(true);
    backup->set_mouseChildren(false);
    backup->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, AppTheme::FONT_SIZE, {}, {}, {}, true));
    backup->addEventListener(kit::MouseEvent::CLICK, this, &UserAreaHeader::onSync);
    kit::clickOnKeys(*backup);
    right->addChild(backup);
    _backupLink = backup;
    addChild(right);

    GlobalEventDispatcher::getInstance()->addEventListener(ApplicationEvent::RESIZED, this,
                                                          &UserAreaHeader::onApplicationResized);
    LayoutGroup::initialize();
}

// Each call creates new controls and stores them in the members the handlers read. It is therefore
// called once, from initialize; a second call would leave the handlers looking at the newer box
// and list.
kit::LayoutGroup* UserAreaHeader::getSearchBar()
{
    auto* bar = new kit::LayoutGroup();
    bar->set_layout(middleRow(6));
    bar->set_autoSizeMode(kit::AutoSizeMode::CONTENT);

    bar->addChild(new kit::AssetLoader(QStringLiteral("images/icoSearch.png")));

    _txtSearch = new SearchTextInput(QString(), QStringLiteral("search title"));
    // A first value from the width the header has at this moment; update sets it again when the
    // size becomes invalid.
    _txtSearch->set_width(width() * SEARCH_WIDTH_SHARE);
    _txtSearch->addEventListener(kit::KeyboardEvent::KEY_DOWN, this, &UserAreaHeader::onSearchKeyboardInput);
    bar->addChild(_txtSearch);

    _ddlSearchType = new kit::PopUpListView();
    _ddlSearchType->set_buttonFactory([] {
        auto* button = new kit::Button();
        button->set_variant(AppTheme::THEME_VARIANT_DROPDOWN_BUTTON_SEARCH);
        return button;
    });
    _ddlSearchType->set_dataProvider(SearchType::values());
    bar->addChild(_ddlSearchType);
    return bar;
}

void UserAreaHeader::update()
{
    // The box gets its width before the base class updates, so that pass already works with the
    // new value. A header 1200 pixels wide gives a box of 360.
    if (isInvalid(kit::InvalidationFlag::SIZE) && _txtSearch)
        _txtSearch->set_width(width() * SEARCH_WIDTH_SHARE);
    LayoutGroup::update();
}

void UserAreaHeader::onApplicationResized(kit::Event&)
{
    setInvalid(kit::InvalidationFlag::SIZE);
}

void UserAreaHeader::onSearchKeyboardInput(kit::KeyboardEvent& event)
{
    if (event.keyCode() != KEY_ENTER)
        return;
    // Blank input stops here: neither the event nor the Discogs search is started for it.
    const QString text = trimSearchText(_txtSearch->text());
    if (text.isEmpty())
        return;
    // The choice is read before the event goes out, so a listener that changes the list cannot
    // alter which search runs afterwards.
    const bool onDiscogs = _ddlSearchType->selectedIndex() == 1;
    const QString scope = _ddlSearchType->selectedIndex() == 0 ? SearchType::Collection : SearchType::Discogs;
    SearchEvent search(SearchEvent::SEARCH_INITIATES, text, scope);
    dispatchEvent(search);
    if (onDiscogs)
        _discogsSearch->search(text);
}

void UserAreaHeader::onInfoClicked(kit::MouseEvent&)
{
    kit::PopUpManager::addPopUp(new AboutPopup(), kit::PopUpManager::topLevelApplication(), true, true);
}

void UserAreaHeader::onSync(kit::MouseEvent&)
{
    AuthViewGoogle::openPopup();
}

} // namespace tesmora
