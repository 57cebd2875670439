#pragma once

#include "ui/TitleWindow.h"

namespace kit {
class Check;
}

namespace tesmora {

// The alpha-release notice as a popup: the message as a stack of coloured labels and a
// "Do not show again" box whose every change is stored at once in the local
// configuration. The close button and Escape remove it. Sized from the top-level
// application when made.
class OpeningAlert : public TitleWindow {
    Q_OBJECT
public:
    OpeningAlert();
    ~OpeningAlert() override;

    kit::Check* doNotShowAgain() const { return _check; }

protected:
    void initialize() override;

private:
    void onDNSselected(kit::Event& event);
    void onCloseEvent(kit::Event& event);

    kit::Check* _check = nullptr;
};

} // namespace tesmora
