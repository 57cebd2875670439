#pragma once
// Shared by the tests of the shared controls: a real (offscreen) window with its stage,
// pointer and key input through it, and colour checks on rendered pixels.

#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/DisplayObject.h"

#include <QColor>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace ui_test {

struct WindowTest : ::testing::Test {
    static kit::WindowAttributes attributes()
    {
        kit::WindowAttributes a;
        a.width = 480;
        a.height = 320;
        a.background = 0xEDEDF5;
        return a;
    }
    void SetUp() override
    {
        window = std::make_unique<kit::Window>(attributes());
        stage = window->stage();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        handle = window->windowHandle();
    }
    void TearDown() override { window.reset(); }

    // Stage coordinates of a local point of object.
    static QPoint stagePoint(const kit::DisplayObject& object, double x, double y)
    {
        const kit::Point p = object.localToGlobal({x, y});
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    void click(QPoint p) { QTest::mouseClick(handle, Qt::LeftButton, {}, p); }
    void moveTo(QPoint p) { QTest::mouseMove(handle, p); }
    void press(QPoint p) { QTest::mousePress(handle, Qt::LeftButton, {}, p); }
    void release(QPoint p) { QTest::mouseRelease(handle, Qt::LeftButton, {}, p); }

    std::unique_ptr<kit::Window> window;
    kit::Stage* stage = nullptr;
    QWindow* handle = nullptr;
};

// The colour at a local point of root in its rendering.
inline QColor colourAt(const QImage& image, const kit::DisplayObject& root, double x, double y)
{
    const QPoint p = QPoint(int(std::floor(x)), int(std::floor(y))) + root.origin();
    if (!image.rect().contains(p))
        return QColor(0, 0, 0, 0);
    return QColor::fromRgba(image.pixel(p));
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace ui_test
