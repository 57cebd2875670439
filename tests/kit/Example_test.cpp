// A small screen built from the kit's core alone: a header anchored to the top of the
// window, a vertical list of boxes and a modal pop-up. Positions are computed here by hand;
// the layouts place such screens for real.
#include "kit/core/Control.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Shape.h"
#include "kit/events/MouseEvent.h"
#include "kit/popups/PopUpManager.h"
#include "kit/testing/Screenshot.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace kit;

namespace {

Shape* filled(double w, double h, quint32 colour, double corner = 8)
{
    auto* s = new Shape;
    s->graphics().beginFill(colour);
    s->graphics().drawRoundRect(0, 0, w, h, corner);
    s->graphics().endFill();
    return s;
}

// Background skins are stretched by scaling, so they are drawn without corners here.
Shape* skin(quint32 colour)
{
    return filled(10, 10, colour, 0);
}

// The header spans the stage's width; it follows resizes in its update.
class Header : public Control {
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("ExampleHeader");
    QString styleContext() const override { return STYLE_CONTEXT; }

protected:
    void initialize() override
    {
        set_backgroundSkin(skin(0x3A5A8C));
        listen(stage(), Event::RESIZE, [this](Event&) { setInvalid(InvalidationFlag::SIZE); });
    }
    void update() override
    {
        if (stage())
            setSize(stage()->stageWidth(), 48);
        Control::update();
    }
};

// Stacks its children top to bottom with a gap, and measures to them.
class Column : public Control {
public:
    double gap = 8;

protected:
    void update() override
    {
        double y = 0;
        double width = 0;
        for (int i = 0; i < numChildren(); ++i) {
            DisplayObject* child = getChildAt(i);
            child->setPosition(0, y);
            y += child->height() + gap;
            width = std::max(width, child->width());
        }
        saveMeasurements(width, std::max(0.0, y - gap));
        Control::update();
    }
    void childAdded(DisplayObject*) override { setInvalid(InvalidationFlag::LAYOUT); }
};

class Dialog : public Control {
protected:
    void initialize() override
    {
        setSize(220, 120);
        set_focusEnabled(true);
        set_backgroundSkin(skin(0xFFFFFF));
        auto* title = filled(200, 24, 0xEAEAEA, 0);
        title->setPosition(10, 10);
        addChild(title);
        set_filters({GlowFilter{0x000000, 0.35, 10, 10, 1, false}});
    }
};

} // namespace

TEST(Example, HeaderListAndModalPopUp)
{
    WindowAttributes attributes;
    attributes.title = "Example";
    attributes.width = 480;
    attributes.height = 360;
    attributes.background = 0xEDEDF5;
    Window window(attributes);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Stage& stage = *window.stage();

    auto* header = new Header;
    stage.addChild(header);
    auto* column = new Column;
    column->setPosition(20, 68);
    const quint32 colours[] = {0xE07A5F, 0x81B29A, 0xF2CC8F, 0x3D405B};
    for (quint32 colour : colours)
        column->addChild(filled(160, 40, colour));
    stage.addChild(column);
    stage.validateNow();

    EXPECT_DOUBLE_EQ(header->width(), 480);
    EXPECT_DOUBLE_EQ(column->height(), 4 * 40 + 3 * 8);
    EXPECT_DOUBLE_EQ(column->getChildAt(3)->y(), 144);

    int clicksOnList = 0;
    column->addEventListener(MouseEvent::CLICK, [&](Event&) { ++clicksOnList; });
    auto* dialog = new Dialog;
    PopUpManager::addPopUp(dialog, column);
    EXPECT_EQ(dialog->x(), 130);
    EXPECT_EQ(dialog->y(), 120);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 80));
    EXPECT_EQ(clicksOnList, 0) << "the blocker stops clicks on the list";

    const QString path = test::saveScreenshot(stage, "example-screen");
    EXPECT_FALSE(path.isEmpty());

    // The header follows the window; the pop-up stays centred.
    window.resize(600, 400);
    stage.validateNow();
    EXPECT_DOUBLE_EQ(header->width(), 600);
    EXPECT_EQ(dialog->x(), 190);
    test::saveScreenshot(stage, "example-screen-resized");

    PopUpManager::removePopUp(dialog);
    delete dialog;
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 80));
    EXPECT_EQ(clicksOnList, 1);
}
