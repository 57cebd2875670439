#pragma once

// A shown (offscreen) window with the kit's default look, for the controls' tests:
// QTest input at local points of display objects, and screenshots of galleries.
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/DisplayObject.h"
#include "kit/display/Sprite.h"
#include "kit/testing/Screenshot.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace kit::test {

struct ControlsFixture : ::testing::Test {
    static WindowAttributes attributes()
    {
        WindowAttributes a;
        a.width = 640;
        a.height = 480;
        return a;
    }

    ControlsFixture()
    {
        Theme::setTheme(nullptr);
        Theme::setFallbackTheme(nullptr);
        DefaultTheme::install();
        window = std::make_unique<Window>(attributes());
        stage = window->stage();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        handle = window->windowHandle();
    }
    ~ControlsFixture() override
    {
        window.reset();
        Theme::setFallbackTheme(nullptr);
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

    // Window coordinates of a local point of object.
    QPoint at(const DisplayObject* object, QPointF local) const
    {
        const Point p = object->localToGlobal(Point{local.x(), local.y()});
        return QPointF(p.x, p.y).toPoint();
    }
    QPoint centre(const DisplayObject* object) const { return at(object, {object->width() / 2, object->height() / 2}); }

    void click(const DisplayObject* object, std::optional<QPointF> local = std::nullopt)
    {
        stage->validateNow();
        const QPoint p = local ? at(object, *local) : centre(object);
        QTest::mouseMove(handle, p);
        QTest::mouseClick(handle, Qt::LeftButton, {}, p);
    }
    void press(QPoint p) { QTest::mousePress(handle, Qt::LeftButton, {}, p); }
    void release(QPoint p) { QTest::mouseRelease(handle, Qt::LeftButton, {}, p); }
    void moveTo(QPoint p) { QTest::mouseMove(handle, p); }
    // Keys go through the window to the widget that holds the focus.
    void type(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(handle, c.toLatin1());
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(handle, k, m); }
    QWidget* focused() const { return QApplication::focusWidget() ? QApplication::focusWidget() : window.get(); }

    // Saves a picture of object under the build folder's artefacts for a person to look at.
    static void screenshot(DisplayObject& object, const QString& name)
    {
        const QString path = kit::test::saveScreenshot(object, name, testing_support::artefactDir());
        EXPECT_FALSE(path.isEmpty()) << "could not save " << name.toStdString();
    }

    std::unique_ptr<Window> window;
    Stage* stage = nullptr;
    QWindow* handle = nullptr;
};

// A white sheet that lays out rows of samples for screenshots.
class Gallery : public Sprite {
public:
    explicit Gallery(double width, double height)
    {
        graphics().beginFill(0xFFFFFF);
        graphics().drawRect(0, 0, width, height);
        graphics().endFill();
    }
};

} // namespace kit::test

namespace kit::test {

// Pictures of samples taken at different moments (a button under the pointer, then
// pressed), put side by side in rows with captions, saved as one screenshot.
class Sheet {
public:
    void add(const QString& caption, const QImage& image) { _rows.back().push_back({caption, image}); }
    void add(const QString& caption, DisplayObject& object) { add(caption, kit::test::renderToImage(object)); }
    void newRow() { _rows.emplace_back(); }
    // The picture taken under caption (the first of that caption); a null image if none.
    QImage image(const QString& caption) const
    {
        for (const auto& row : _rows) {
            for (const auto& [shown, image] : row) {
                if (shown == caption)
                    return image;
            }
        }
        ADD_FAILURE() << "no picture captioned " << caption.toStdString();
        return {};
    }
    void save(const QString& name) const
    {
        int width = 0, height = 10;
        for (const auto& row : _rows) {
            int w = 10, h = 0;
            for (const auto& [caption, image] : row) {
                w += std::max(image.width(), 90) + 16;
                h = std::max(h, image.height() + 22);
            }
            width = std::max(width, w);
            height += h + 10;
        }
        QImage sheet(std::max(width, 100), height, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(10);
        p.setFont(font);
        int y = 10;
        for (const auto& row : _rows) {
            int x = 10, h = 0;
            for (const auto& [caption, image] : row) {
                p.setPen(QColor(0x888888));
                p.drawText(x, y + 10, caption);
                p.drawImage(x, y + 16, image);
                x += std::max(image.width(), 90) + 16;
                h = std::max(h, image.height() + 22);
            }
            y += h + 10;
        }
        p.end();
        EXPECT_TRUE(sheet.save(testing_support::artefactDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private:
    std::vector<std::vector<std::pair<QString, QImage>>> _rows{1};
};

// How many pixels of area differ between two pictures of samples (compared where both
// have the area). A state that draws nothing of its own differs nowhere.
inline int pixelsApart(const QImage& a, const QImage& b, const QRect& area)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    const QRect both = area & left.rect() & right.rect();
    int apart = 0;
    for (int y = both.top(); y <= both.bottom(); ++y) {
        for (int x = both.left(); x <= both.right(); ++x)
            apart += left.pixel(x, y) != right.pixel(x, y) ? 1 : 0;
    }
    return apart;
}

// The strip along a sample's left edge, where its frame and fill are and its text is not.
inline QRect leftStrip(const QImage& image, int width = 6)
{
    return {0, 0, width, image.height()};
}

} // namespace kit::test
