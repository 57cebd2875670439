#pragma once

#include "kit/controls/ToggleButton.h"

#include <memory>

namespace kit {

class ToggleGroup;

// A radio button: one of the items of a ToggleGroup, of which exactly one is selected.
// A user's click selects it (never deselects it); the group deselects the others.
// Radios share ownership of their group, so it lives as long as one of them does.
class Radio : public ToggleButton {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("Radio");

    explicit Radio(const QString& text = {}, bool selected = false, std::shared_ptr<ToggleGroup> group = nullptr);
    ~Radio() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    const std::shared_ptr<ToggleGroup>& toggleGroup() const { return _group; }
    // Leaves the old group and joins the new one (null: none).
    void set_toggleGroup(std::shared_ptr<ToggleGroup> group);

protected:
    void trigger() override;

private:
    std::shared_ptr<ToggleGroup> _group;
};

} // namespace kit
