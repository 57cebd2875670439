#pragma once

namespace tesmora {

// A record that a grid row can select with a check box.
class ISelectable {
public:
    virtual ~ISelectable() = default;
    virtual bool isSelected() const = 0;
    virtual void set_isSelected(bool value) = 0;
};

} // namespace tesmora
