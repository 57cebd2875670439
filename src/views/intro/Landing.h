#pragma once

#include "kit/layout/LayoutGroup.h"

namespace kit {
class Check;
class StackNavigator;
} // namespace kit

namespace tesmora {

// The first screen: the product name and tagline, the alpha-release notice with its "Do
// not show again" box (left out once the user ticked it on an earlier run), and a small
// navigator of the intro views, beginning with the storage choice. "event-logged-in"
// from an intro view is dispatched again from the landing screen itself.
class Landing : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString NAMESPACE = QStringLiteral("views.intro::Landing");

    Landing();
    ~Landing() override;

    kit::StackNavigator* authNavigator = nullptr;
    // The notice block; null when the notice is not shown.
    kit::LayoutGroup* blockTextContainer = nullptr;
    // Read once, at construction: true hides the notice.
    const bool isDNSWelcomeMessage;

    kit::Check* doNotShowAgain() const { return _check; }

protected:
    void initialize() override;

private:
    void buildNotice(kit::LayoutGroup* body);
    void onDNS(kit::Event& event);
    void onNoticeLink(kit::Event& event);
    void passOn(kit::Event& event);

    kit::Check* _check = nullptr;
};

} // namespace tesmora
