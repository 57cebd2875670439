#pragma once

// The application theme on a shown (offscreen) window, for looks that need the pointer or
// the focus: QTest input at local points of display objects.
#include "ThemeFixture.h"

#include "kit/controls/Button.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"

#include <QTest>
#include <QWindow>

namespace tesmora::test {

// A button's "trigger", as a click or the space key gives it.
inline void tap(kit::Button* button)
{
    button->dispatchEvent(kit::Button::TRIGGER);
}

struct StageFixture : ThemeFixture {
    StageFixture()
    {
        kit::WindowAttributes attributes;
        attributes.width = 900;
        attributes.height = 700;
        window = std::make_unique<kit::Window>(attributes);
        stage = window->stage();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        handle = window->windowHandle();
    }

    // Adds a display object to the stage at a position and validates it.
    template <typename T>
    T* place(T* object, double x = 10, double y = 10)
    {
        object->setPosition(x, y);
        stage->addChild(object);
        stage->validateNow();
        return object;
    }

    QPoint centre(const kit::DisplayObject* object) const
    {
        const kit::Point p = object->localToGlobal({object->width() / 2, object->height() / 2});
        return QPointF(p.x, p.y).toPoint();
    }
    // Somewhere no sample sits.
    static QPoint nowhere() { return {890, 690}; }
    void moveTo(QPoint p) { QTest::mouseMove(handle, p); }
    void press(QPoint p) { QTest::mousePress(handle, Qt::LeftButton, {}, p); }
    void release(QPoint p) { QTest::mouseRelease(handle, Qt::LeftButton, {}, p); }

    std::unique_ptr<kit::Window> window;
    kit::Stage* stage = nullptr;
    QWindow* handle = nullptr;
};

} // namespace tesmora::test
