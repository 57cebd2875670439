#pragma once

#include "ui/TitleWindow.h"

#include <memory>

namespace tesmora {

class ConsentManager;

// Asks the user to accept the consent policy before the program is used: a summary of the
// policy, links to the policy pages (opened in the browser; the popup stays), and two
// buttons. "Accept and Continue" records consent and removes the popup; "Decline and
// Exit" ends the application with code 0 without recording anything. There is no close
// button and Escape does nothing. Sized from the top-level application when made.
class UserConsentPopup : public TitleWindow {
    Q_OBJECT
public:
    UserConsentPopup();
    ~UserConsentPopup() override;

    // Set by the opener before the popup is shown; null only closes on accept.
    std::shared_ptr<ConsentManager> consentManager;

    void onAccept(kit::Event& event);
    void onDecline(kit::Event& event);

protected:
    void initialize() override;

private:
    void onLink(kit::Event& event);
};

} // namespace tesmora
