#pragma once

#include "kit/layout/LayoutGroup.h"

namespace tesmora {

// What closes a pop-up that Escape and a click outside it close: the picture of those keys
// and the word "Disappear", light on a dark backing of their own, so that they read over
// whatever lies behind them. Sized to its content.
class CloseKeysHint : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString IMAGE = QStringLiteral("images/imgPopupCloseKeys.png");
    inline static const QString WORD = QStringLiteral("Disappear");

    CloseKeysHint();
    ~CloseKeysHint() override;

protected:
    void initialize() override;
};

} // namespace tesmora
