#pragma once

#include "kit/layout/LayoutGroup.h"

namespace kit {
class Button;
class KeyboardEvent;
class Label;
} // namespace kit

namespace tesmora {

// A small action item: an icon button with a text beside it, acting as one button. Its
// users listen for "click" on the item (a click on the icon or the text bubbles to it;
// Space or Enter on the focused icon is heard as a click on the item too) and switch it
// on and off with isEnabled; a disabled item is dimmed to half opacity
// and takes no pointer input.
class IconButtonAndLabel : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString LABEL_LEFT = QStringLiteral("Left");
    inline static const QString LABEL_RIGHT = QStringLiteral("Right");

    // iconPath is an asset id such as "images/icoPlus.png"; empty gives no icon.
    explicit IconButtonAndLabel(const QString& iconPath, const QString& labelText = {},
                                const QString& labelPosition = LABEL_RIGHT);

    // "Left" puts the text before the icon; "Right", and any other value, after it.
    const QString& labelPosition() const { return _labelPosition; }
    void set_labelPosition(const QString& value);
    const QString& labelText() const { return _labelText; }
    void set_labelText(const QString& value);
    bool isEnabled() const { return _isEnabled; }
    void set_isEnabled(bool value);

    const QString& iconPath() const { return _iconPath; }
    // The parts, built by initialize (null before).
    kit::Button* btnIcon() const { return _btnIcon; }
    kit::Label* lblButton() const { return _lblButton; }

protected:
    void initialize() override;
    void update() override;
    // The whole box takes the pointer, the gap between icon and text included: the item is
    // one button, and its centre falls in that gap.
    Hit hitTarget(const QPointF& local) override;

private:
    void assign(QString& field, const QString& value);
    void onIconKeyDown(kit::KeyboardEvent& key);

    QString _labelPosition;
    QString _labelText;
    bool _isEnabled = true;
    QString _iconPath;
    kit::Button* _btnIcon = nullptr;
    kit::Label* _lblButton = nullptr;
    QString _lastLabelPosition = LABEL_RIGHT;
};

} // namespace tesmora
