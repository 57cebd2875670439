#pragma once

#include "kit/layout/LayoutGroup.h"

namespace kit {
class Radio;
}

namespace tesmora {

// Asks how the collection is to be kept: with a Google Drive backup (preselected) or
// locally only. "Proceed?" dispatches "change" from the view for the Drive option and
// "event-logged-in" (an ApplicationEvent) for the local one. Nothing is stored: the
// question is asked again on every start.
class AuthViewLocal : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString NAMESPACE = QStringLiteral("views.intro::AuthViewLocal");

    AuthViewLocal();
    ~AuthViewLocal() override;

    kit::Radio* rbSelect1 = nullptr; // Drive backup
    kit::Radio* rbSelect2 = nullptr; // local only

    void onProceed(kit::Event& event);

protected:
    void initialize() override;
};

} // namespace tesmora
