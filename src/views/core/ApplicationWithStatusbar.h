#pragma once

#include "views/core/TemplateApplication.h"

namespace kit {
class Label;
class LayoutGroup;
} // namespace kit

namespace tesmora {

// Divides the application into a content area and a 24-pixel status bar along the bottom
// edge: a status text in the middle, the version text at the right end and, left of it, an
// optional row of extra items. Once initialize has built the containers, addChild and
// removeChild act on the content area (addChildAt and removeChildAt once the control is
// initialised); before that, and for the other child operations, the application's own
// children are meant.
class ApplicationWithStatusbar : public TemplateApplication {
    Q_OBJECT
public:
    static constexpr int statusYPos = 24;
    static constexpr int footerItemGap = 6;

    ApplicationWithStatusbar();
    ~ApplicationWithStatusbar() override;

    kit::DisplayObject* addChild(kit::DisplayObject* child) override;
    kit::DisplayObject* addChildAt(kit::DisplayObject* child, int index) override;
    kit::DisplayObject* removeChild(kit::DisplayObject* child) override;
    kit::DisplayObject* removeChildAt(int index) override;

    // Adds an item at the end of the extra-items row, showing the row the first time.
    void setRightButtonItem(kit::DisplayObject* item);
    // Takes an item out of the row (handing it back to the caller); the row stays shown.
    void removeRightButtonItem(kit::DisplayObject* item);

    // Both texts reach their labels in initialize; set them before.
    const QString& statusText() const { return _statusText; }
    const QString& set_statusText(const QString& value);
    const QString& versionText() const { return _versionText; }
    const QString& set_versionText(const QString& value);

    // The right anchor that ends the extra-items row footerItemGap pixels before the
    // version text.
    static double rightItemsAnchor(double applicationWidth, double versionX);

    kit::LayoutGroup* statusBar = nullptr;
    kit::Label* statusBarText = nullptr;
    kit::LayoutGroup* rootContainer = nullptr;
    kit::LayoutGroup* versionContainer = nullptr;
    kit::Label* versionBarText = nullptr;
    kit::LayoutGroup* rightItemsContainer = nullptr;

protected:
    void initialize() override;
    void update() override;

private:
    // Stores value and invalidates the data when it differs; returns the field.
    const QString& assignText(QString& field, const QString& value);
    QString _statusText;
    QString _versionText;
};

} // namespace tesmora
