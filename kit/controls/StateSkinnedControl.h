#pragma once

#include "kit/core/Control.h"
#include "kit/core/IStateContext.h"

#include <QHash>
#include <utility>
#include <vector>

namespace kit {

// A control with a look per state (buttons, text inputs): setSkinForState gives a state
// its own skin; a state without one shows fallbackSkin(), the background skin unless a
// subclass says otherwise. The control owns its skins (a replaced or refused one is
// deleted); a state skin set by code wins over a theme's, as style properties do.
//
// Subclasses call showCurrentSkin() in update() before measuring (it returns the size the
// shown skin was given, which the control measures at least), layoutCurrentSkin() after,
// and stateChanged() whenever currentState() may have changed.
class StateSkinnedControl : public Control, public IStateContext {
    Q_OBJECT
public:
    // Null removes the state's skin.
    void setSkinForState(const QString& state, DisplayObject* skin);
    DisplayObject* getSkinForState(const QString& state) const;
    // The skin shown for the current state.
    DisplayObject* currentSkin() const;

protected:
    StateSkinnedControl();

    virtual DisplayObject* fallbackSkin() const { return backgroundSkin(); }
    // Skins of a subclass's own, with the size each was given, shown and sized like state
    // skins when they are the current one.
    virtual std::vector<std::pair<DisplayObject*, QSizeF>> extraSkins() const { return {}; }
    QSizeF showCurrentSkin();
    void layoutCurrentSkin();
    // Dispatches "stateChange" and marks STATE invalid when currentState() changed.
    void stateChanged();

private:
    struct StateSkin {
        DisplayObject* skin = nullptr;
        QSizeF size; // as given, before the control stretched it
        bool byCode = false;
    };
    std::vector<std::pair<DisplayObject*, QSizeF>> allSkins() const;

    QHash<QString, StateSkin> _stateSkins;
    QString _lastState;
};

} // namespace kit
