#pragma once

namespace kit {
class DisplayObject;
} // namespace kit

namespace tesmora {

// A view a service shows but may not build: the views lie above the services, so the
// application root hands the service a maker of it. The maker returns the view twice: as
// its own type, for the callers above that look at it, and as the control the service
// sizes, places and listens to (without the view's header the service cannot turn one
// into the other).
template <class View>
struct MadeView {
    View* view = nullptr;
    kit::DisplayObject* control = nullptr;
};

// The maker's answer for a view that is itself the control.
template <class View>
MadeView<View> madeView(View* view)
{
    return {view, view};
}

} // namespace tesmora
