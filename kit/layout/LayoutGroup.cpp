/*
 * Turns changes of children, layout, stage and settings into invalidation, and does the actual
 * work once in update(). There layoutChildren() collects the children, works out which dimensions
 * are fixed, runs the layout and saves the resulting size. While the layout runs, _layingOut mutes
 * the reports its own changes cause. Listeners on the layout and the stage capture this group, so
 * they have to be removed before it goes.
 */
#include "kit/layout/LayoutGroup.h"

#include "kit/core/Stage.h"
#include "kit/layout/LayoutItem.h"

#include <QScopeGuard>
#include <algorithm>

namespace kit {

LayoutGroup::LayoutGroup() = default;

LayoutGroup::~LayoutGroup()
{
    // The layout is shared and may outlive the group, so a listener left on it would call into a
    // destroyed object.
    if (_watchedLayout)
        _watchedLayout->removeEventListener(_layoutListener);
    for (int i = 0; i < DisplayObjectContainer::numChildren(); ++i)
        DisplayObjectContainer::getChildAt(i)->removeEventListenersOf(this);
}

void LayoutGroup::set_layout(std::shared_ptr<ILayout> layout)
{
    // The layout being replaced must outlive the removal of our listener from it.
    const std::shared_ptr<ILayout> previous = _layout.get();
    if (setStyle(_layout, std::move(layout))) {
        watchLayout();
        setInvalid(InvalidationFlag::LAYOUT);
    }
}

ILayout* LayoutGroup::clearStyle_layout()
{
    // Keeps the old layout alive until watchLayout() has removed the listener through its raw
    // pointer.
    const std::shared_ptr<ILayout> previous = _layout.get();
    clearStyle(_layout);
    watchLayout();
    setInvalid(InvalidationFlag::LAYOUT);
    return layout();
}

void LayoutGroup::watchLayout()
{
    // Repeated calls for the same layout leave its one listener in place.
    if (_watchedLayout == layout())
        return;
    if (_watchedLayout)
        _watchedLayout->removeEventListener(_layoutListener);
    _watchedLayout = layout();
    _layoutListener = {};
    if (_watchedLayout) {
        _layoutListener = _watchedLayout->addEventListener(
            Event::CHANGE, [this](Event&) { setInvalid(InvalidationFlag::LAYOUT); });
    }
}

void LayoutGroup::set_autoSizeMode(AutoSizeMode value)
{
    if (value == _autoSizeMode)
        return;
    _autoSizeMode = value;
    listenToStage();
    // Needed for the switch to CONTENT, where listenToStage() only stops listening and invalidates
    // nothing.
    setInvalid(InvalidationFlag::SIZE);
}

void LayoutGroup::dispose()
{
    if (disposed())
        return;
    if (_watchedLayout)
        _watchedLayout->removeEventListener(_layoutListener);
    // Cleared so that the destructor does not try to remove the listener a second time.
    _watchedLayout = nullptr;
    _stageListening.clear();
    Control::dispose();
}

void LayoutGroup::update()
{
    // Runs before the base class update, so that the size saved here is already in place for it.
    layoutChildren();
    Control::update();
}

void LayoutGroup::layoutChildren()
{
    std::vector<DisplayObject*> items;
    const int count = DisplayObjectContainer::numChildren();
    items.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(DisplayObjectContainer::getChildAt(i));

    ILayout::Measurements m;
    m.width = explicitWidth();
    m.height = explicitHeight();
    // The stage fills only what has no explicit size: explicit width 300 on an 800 by 600 stage
    // gives 300 by 600. Off the stage the group is measured by its content.
    if (_autoSizeMode == AutoSizeMode::STAGE && stage()) {
        if (!m.width)
            m.width = stage()->stageWidth();
        if (!m.height)
            m.height = stage()->stageHeight();
    }
    const QSizeF skin = backgroundSkinSize();
    // The skin raises the minimum: an explicit minimum of 50 with a skin 80 wide gives 80.
    m.minWidth = std::max(explicitMinWidth().value_or(0), skin.width());
    m.minHeight = std::max(explicitMinHeight().value_or(0), skin.height());
    m.maxWidth = explicitMaxWidth().value_or(std::numeric_limits<double>::infinity());
    m.maxHeight = explicitMaxHeight().value_or(std::numeric_limits<double>::infinity());

    ILayout::Result result;
    {
        // The layout's own changes to the children need no second pass.
        _layingOut = true;
        // The guard clears the flag even if the layout throws; left set, it would make the group
        // ignore later changes of its children.
        const auto reset = qScopeGuard([this] { _layingOut = false; });
        result = layout() ? layout()->layout(items, m) : measureWithoutLayout(items);
    }
    // A fixed size is taken as it is, outside the limits too. The upper bound is raised to the
    // minimum because std::clamp is undefined for crossed bounds; minimum 80 with maximum 50 gives
    // 80.
    const double width =
        m.width.value_or(std::clamp(result.viewPortWidth, m.minWidth, std::max(m.minWidth, m.maxWidth)));
    const double height =
        m.height.value_or(std::clamp(result.viewPortHeight, m.minHeight, std::max(m.minHeight, m.maxHeight)));
    saveMeasurements(width, height);
}

ILayout::Result LayoutGroup::measureWithoutLayout(const std::vector<DisplayObject*>& items) const
{
    ILayout::Result result;
    for (DisplayObject* object : items) {
        const LayoutItem item(object);
        if (!item.included())
            continue;
        item.validate();
        // The extent runs from the origin to the farthest edge, so children at 10 and 30 with
        // widths 50 and 20 give 60. Parts at negative positions add nothing.
        result.contentWidth = std::max(result.contentWidth, object->x() + item.width());
        result.contentHeight = std::max(result.contentHeight, object->y() + item.height());
    }
    result.viewPortWidth = result.contentWidth;
    result.viewPortHeight = result.contentHeight;
    return result;
}

void LayoutGroup::childAdded(DisplayObject* child)
{
    // Plain display objects get no listeners, so only adding or removing them lays the group out
    // from here.
    if (dynamic_cast<Control*>(child)) {
        child->addEventListener(Event::RESIZE, this, &LayoutGroup::onChildChange);
        child->addEventListener(LAYOUT_DATA_CHANGE, this, &LayoutGroup::onChildChange);
    }
    setInvalid(InvalidationFlag::LAYOUT);
}

void LayoutGroup::childRemoved(DisplayObject* child)
{
    child->removeEventListenersOf(this);
    setInvalid(InvalidationFlag::LAYOUT);
}

void LayoutGroup::childInvalidated(Control& child)
{
    // A child whose text or content changed measures again only when validated: the next
    // layout pass must validate it before it reads its size, rather than place it at the
    // size of its old content.
    if (!_layingOut && child.includeInLayout())
        setInvalid(InvalidationFlag::LAYOUT);
}

void LayoutGroup::onChildChange(Event&)
{
    // Giving a child its size can make it report a resize; answering that during the pass would
    // invalidate the group over and over.
    if (!_layingOut)
        setInvalid(InvalidationFlag::LAYOUT);
}

void LayoutGroup::stageJoined()
{
    listenToStage();
    Control::stageJoined();
}

void LayoutGroup::stageLeaving()
{
    _stageListening.clear();
    Control::stageLeaving();
}

void LayoutGroup::listenToStage()
{
    // Clearing first keeps one listener at most, however often the mode changes or the stage is
    // joined. Without a stage nothing is added, and stageJoined() calls this again later.
    _stageListening.clear();
    if (_autoSizeMode == AutoSizeMode::STAGE && stage()) {
        _stageListening.add(stage(), Event::RESIZE, [this](Event&) { setInvalid(InvalidationFlag::SIZE); });
        setInvalid(InvalidationFlag::SIZE);
    }
}

} // namespace kit
