/*
 * Builds a content area above a fixed-height status bar and redirects the usual child calls to the
 * content area once it exists. initialize creates the containers through the base class's
 * addChild, publishes rootContainer last and then runs the base initialisation. Extra items enter
 * a row that starts hidden; the first one shows it, and update then keeps it anchored to the left
 * of the version text. The status and version texts are stored until initialize hands them to
 * their labels.
 */
#include "views/core/ApplicationWithStatusbar.h"

#include "ui/Line.h"
#include "themes/AppTheme.h"

#include "kit/controls/Label.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/skins/RectangleSkin.h"

namespace tesmora {
namespace {
constexpr quint32 STATUS_BAR_COLOUR = 0xDDDDDD;
constexpr quint32 STATUS_LINE_COLOUR = 0xE4E4E4;
constexpr int STATUS_LINE_HEIGHT = 2;
constexpr double STATUS_FONT_SIZE = 10;
constexpr quint32 STATUS_TEXT_COLOUR = 0x333333;
constexpr double VERSION_FONT_SIZE = 13;
constexpr quint32 VERSION_TEXT_COLOUR = 0x666666;
constexpr double ITEMS_WIDTH = 100;
} // namespace

ApplicationWithStatusbar::ApplicationWithStatusbar() = default;
ApplicationWithStatusbar::~ApplicationWithStatusbar() = default;

kit::DisplayObject* ApplicationWithStatusbar::addChild(kit::DisplayObject* child)
{
    // rootContainer doubles as the switch: while it is null the call concerns the application's
    // own children, and from its assignment in initialize onwards the content area's.
    return rootContainer ? rootContainer->addChild(child) : TemplateApplication::addChild(child);
}

kit::DisplayObject* ApplicationWithStatusbar::addChildAt(kit::DisplayObject* child, int index)
{
    // The indexed calls switch on initialized() instead of rootContainer, so an index counts the
    // application's own children until then and the content area's children afterwards.
    return initialized() ? rootContainer->addChildAt(child, index) : TemplateApplication::addChildAt(child, index);
}

kit::DisplayObject* ApplicationWithStatusbar::removeChild(kit::DisplayObject* child)
{
    return rootContainer ? rootContainer->removeChild(child) : TemplateApplication::removeChild(child);
}

kit::DisplayObject* ApplicationWithStatusbar::removeChildAt(int index)
{
    return initialized() ? rootContainer->removeChildAt(index) : TemplateApplication::removeChildAt(index);
}

void ApplicationWithStatusbar::initialize()
{
    set_layout(std::make_shared<kit::AnchorLayout>());

    auto contentLayout = std::make_shared<kit::VerticalLayout>();
    contentLayout->set_gap(0);
    contentLayout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    auto* content = new kit::LayoutGroup;
    content->set_layout(contentLayout);
    // The bottom inset equals the bar's height, so the content area ends exactly where the bar
    // begins. A change to statusYPos moves both.
    content->set_layoutData(std::make_shared<kit::AnchorLayoutData>(0, 0, statusYPos, 0));
    TemplateApplication::addChild(content);

    auto* bar = new kit::LayoutGroup;
    bar->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(STATUS_BAR_COLOUR)));
    bar->set_layoutData(std::make_shared<kit::AnchorLayoutData>(std::nullopt, 0, 0, 0));
    bar->set_layout(std::make_shared<kit::AnchorLayout>());
    bar->set_height(statusYPos);
    TemplateApplication::addChild(bar);

    auto* line = new Line(STATUS_LINE_COLOUR, STATUS_LINE_HEIGHT);
    line->set_layoutData(std::make_shared<kit::AnchorLayoutData>(0, 0, std::nullopt, 0));
    bar->addChild(line);

    statusBarText = new kit::Label;
    statusBarText->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, STATUS_FONT_SIZE, STATUS_TEXT_COLOUR));
    statusBarText->set_layoutData(kit::AnchorLayoutData::center());
    bar->addChild(statusBarText);
    // A null text leaves the label as constructed; an empty but non-null one is passed on.
    if (!_statusText.isNull())
        statusBarText->set_text(_statusText);

    versionContainer = new kit::LayoutGroup;
    versionContainer->set_layoutData(std::make_shared<kit::AnchorLayoutData>(1, 5, 0, std::nullopt));
    versionBarText = new kit::Label;
    versionBarText->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, VERSION_FONT_SIZE, VERSION_TEXT_COLOUR));
    versionContainer->addChild(versionBarText);
    bar->addChild(versionContainer);
    if (!_versionText.isNull())
        versionBarText->set_text(_versionText);

    auto itemsLayout = std::make_shared<kit::HorizontalLayout>();
    itemsLayout->set_gap(footerItemGap);
    itemsLayout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    itemsLayout->set_horizontalAlign(kit::HorizontalAlign::RIGHT);
    itemsLayout->set_paddingBottom(2);
    rightItemsContainer = new kit::LayoutGroup;
    // The right inset of 5 is only a starting value, the same as the version text's. update
    // replaces it while the row is visible, since the two would otherwise share the same corner.
    rightItemsContainer->set_layoutData(std::make_shared<kit::AnchorLayoutData>(1, 5, 0, std::nullopt));
    rightItemsContainer->set_layout(itemsLayout);
    rightItemsContainer->set_width(ITEMS_WIDTH);
    // Hidden and left out of the layout until setRightButtonItem adds the first item, which turns
    // both settings round.
    rightItemsContainer->set_includeInLayout(false);
    rightItemsContainer->set_visible(false);
    bar->addChild(rightItemsContainer);

    // Set last: from here on addChild and removeChild act on the content area.
    statusBar = bar;
    rootContainer = content;
    TemplateApplication::initialize();
}

void ApplicationWithStatusbar::update()
{
    TemplateApplication::update();
    // Recomputed on each update while the row is shown, because both the application's width and
    // the version text's position can change. A hidden row is skipped and gets its anchor after it
    // is first shown.
    if (rightItemsContainer && rightItemsContainer->visible()) {
        if (auto* data = dynamic_cast<kit::AnchorLayoutData*>(rightItemsContainer->layoutData()))
            data->set_right(rightItemsAnchor(width(), versionContainer->x()));
    }
}

double ApplicationWithStatusbar::rightItemsAnchor(double applicationWidth, double versionX)
{
    // The anchor is a distance from the right edge. With a width of 800 and the version text at
    // 740 it is 800 - 740 + 6 = 66, so the row ends at 734, six pixels before the text.
    return applicationWidth - versionX + footerItemGap;
}

void ApplicationWithStatusbar::setRightButtonItem(kit::DisplayObject* item)
{
    // Before initialize there is no row, so the call does nothing and the item is not taken over;
    // the same holds for a null item.
    if (!rightItemsContainer || !item)
        return;
    rightItemsContainer->addChild(item);
    if (!rightItemsContainer->visible()) {
        rightItemsContainer->set_visible(true);
        rightItemsContainer->set_includeInLayout(true);
        // Asks for an update, where the anchor is set for the row that has just appeared. Later
        // items find the row visible and skip this block.
        setInvalid(kit::InvalidationFlag::DATA);
    }
}

void ApplicationWithStatusbar::removeRightButtonItem(kit::DisplayObject* item)
{
    // A null item or a call before initialize is ignored. The item goes out of the row directly,
    // as this class's own removeChild would look in the content area.
    if (rightItemsContainer && item)
        rightItemsContainer->removeChild(item);
}

const QString& ApplicationWithStatusbar::assignText(QString& field, const QString& value)
{
    // QString compares null and empty as equal, so assigning "" to a field that is still null
    // leaves it null and invalidates nothing. The returned reference is to the member itself and
    // shows later changes.
    if (value != field) {
        field = value;
        setInvalid(kit::InvalidationFlag::DATA);
    }
    return field;
}

const QString& ApplicationWithStatusbar::set_statusText(const QString& value)
{
    return assignText(_statusText, value);
}

const QString& ApplicationWithStatusbar::set_versionText(const QString& value)
{
    return assignText(_versionText, value);
}

} // namespace tesmora
