/*
 * Finds the stage a pop-up belongs on and leaves the showing, stacking and focus to that stage's
 * PopUpLayer. No list of pop-ups is kept here: a shown one is recognised by its parent being a
 * layer, and the layer is then asked for the details. The event tests build on each other, from
 * isTopMostPopUp() through isStageEventFor() to the key and click checks. The shared state is the
 * registry with the root control and the overlay factory.
 */
#include "kit/popups/PopUpManager.h"

#include "kit/core/Application.h"
#include "kit/core/Control.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Sprite.h"
#include "kit/events/Event.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/popups/PopUpLayer.h"

#include <QPointer>
#include <stdexcept>

namespace kit {
namespace {

// The process-wide pop-up settings: the registered root control and the blocker factory.
struct Registry {
    // Becomes null by itself when the control is deleted, and topLevelApplication() then searches
    // the main stage again.
    QPointer<Control> topLevel;
    PopUpManager::OverlayFactory overlayFactory;
};

Registry& registry()
{
    static Registry r;
    return r;
}

Stage* mainStage()
{
    Application* app = Application::current();
    return app && app->window() ? app->window()->stage() : nullptr;
}

// Blockers are children of the layer too, so a result here does not prove that the object is a
// pop-up; callers still ask the layer.
PopUpLayer* layerOf(const DisplayObject* popUp)
{
    return popUp ? qobject_cast<PopUpLayer*>(popUp->parent()) : nullptr;
}

} // namespace

DisplayObject* PopUpManager::addPopUp(DisplayObject* popUp, DisplayObject* parent, bool isModal, bool isCentered)
{
    Stage* stage = parent ? parent->stage() : nullptr;
    if (!stage) {
        Control* top = topLevelApplication();
        stage = top ? top->stage() : nullptr;
    }
    // Last resort, for a root control that is missing or not on a stage yet.
    if (!stage)
        stage = mainStage();
    if (!stage)
        throw std::logic_error("addPopUp: there is no stage to show the pop-up on");
    return stage->popUpLayer()->add(popUp, isModal, isCentered);
}

DisplayObject* PopUpManager::removePopUp(DisplayObject* popUp)
{
    PopUpLayer* layer = layerOf(popUp);
    return layer ? layer->remove(popUp) : popUp;
}

bool PopUpManager::isPopUp(const DisplayObject* popUp)
{
    PopUpLayer* layer = layerOf(popUp);
    return layer && layer->isPopUp(popUp);
}

bool PopUpManager::isTopMostPopUp(const DisplayObject* popUp)
{
    PopUpLayer* layer = layerOf(popUp);
    return layer && layer->isPopUp(popUp) && layer->topPopUp() == popUp;
}

DisplayObject* PopUpManager::popUpContaining(const EventDispatcher* object)
{
    // Climbs until an object sits directly in a layer; that one is either the pop-up or its
    // blocker, and popUpOfChild() maps both to the pop-up. A null object ends the loop at once.
    for (auto* o = dynamic_cast<const DisplayObject*>(object); o; o = o->parent()) {
        if (PopUpLayer* layer = layerOf(o))
            return layer->popUpOfChild(o);
    }
    return nullptr;
}

bool PopUpManager::isStageEventFor(const DisplayObject* popUp, const Event& event)
{
    if (!isTopMostPopUp(popUp))
        return false;
    // The stage is tested before the holder: a target already taken off has no layer above it and
    // would otherwise pass as lying outside every pop-up.
    const auto* target = dynamic_cast<const DisplayObject*>(event.target());
    if (target && !target->stage())
        return false;
    const DisplayObject* holder = popUpContaining(target);
    return !holder || holder == popUp;
}

bool PopUpManager::isCloseKeyFor(const DisplayObject* popUp, const KeyboardEvent& event)
{
    return event.keyCode() == Keyboard::ESCAPE && isStageEventFor(popUp, event);
}

bool PopUpManager::isClickOutside(const DisplayObject* popUp, const MouseEvent& event)
{
    if (!popUp || !popUp->stage() || !isStageEventFor(popUp, event))
        return false;
    // Bounds and click are both in stage coordinates. With bounds from x 100 to 300, a click at x
    // 350 is outside, even though it lands on the pop-up's own blocker.
    return !popUp->getBounds(popUp->stage()).contains(event.stageX(), event.stageY());
}

void PopUpManager::centerPopUp(DisplayObject* popUp)
{
    if (PopUpLayer* layer = layerOf(popUp))
        layer->center(popUp);
}

Control* PopUpManager::topLevelApplication()
{
    if (registry().topLevel)
        return registry().topLevel;
    Stage* stage = mainStage();
    if (!stage)
        return nullptr;
    // Takes the first direct child that is a Control; deeper ones are not searched.
    for (int i = 0; i < stage->numChildren(); ++i) {
        if (auto* control = qobject_cast<Control*>(stage->getChildAt(i)))
            return control;
    }
    return nullptr;
}

void PopUpManager::set_topLevelApplication(Control* application)
{
    registry().topLevel = application;
}

void PopUpManager::set_overlayFactory(OverlayFactory factory)
{
    registry().overlayFactory = std::move(factory);
}

DisplayObject* PopUpManager::createOverlay()
{
    // A factory that returns null falls through to the default blocker.
    if (registry().overlayFactory) {
        if (DisplayObject* overlay = registry().overlayFactory())
            return overlay;
    }
    // A sprite, not a shape: the blocker itself is the target of the clicks it stops.
    auto* overlay = new Sprite;
    overlay->graphics().beginFill(0x000000, 0.25);
    // The size is provisional: PopUpLayer::fitOverlay() sets width and height to the layer's
    // before the blocker is added.
    overlay->graphics().drawRect(0, 0, 100, 100);
    overlay->graphics().endFill();
    return overlay;
}

} // namespace kit
