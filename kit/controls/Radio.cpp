/*
 * Keeps the button's membership in step with the group pointer it holds: joining, switching and
 * destruction each add or remove it there.
 */
#include "kit/controls/Radio.h"

#include "kit/controls/ToggleGroup.h"

namespace kit {

Radio::Radio(const QString& text, bool selected, std::shared_ptr<ToggleGroup> group) : ToggleButton(text, selected)
{
    set_toggleable(false);
    set_toggleGroup(std::move(group));
}

Radio::~Radio()
{
    if (_group)
        _group->removeItem(this);
}

void Radio::set_toggleGroup(std::shared_ptr<ToggleGroup> group)
{
    // Passing the present group again would otherwise remove and re-add the button.
    if (group == _group)
        return;
    if (_group)
        _group->removeItem(this);
    _group = std::move(group);
    if (_group)
        _group->addItem(this);
}

void Radio::trigger()
{
    if (!selected())
        set_selected(true);
    ToggleButton::trigger();
}

} // namespace kit
