// The class-and-variant theme engine and style properties.
#include "kit/core/Control.h"
#include "kit/display/Shape.h"
#include "kit/theme/Theme.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <typeinfo>

using namespace kit;

namespace {

// A minimal control with two style properties. Most tests read one of them back to learn which
// style function ran.
class Label : public Control {
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("Label");
    QString styleContext() const override { return STYLE_CONTEXT; }

    // The macro supplies the accessors used below, such as textColour(), set_textColour() and
    // clearStyle_padding().
    KIT_STYLE_PROPERTY(QString, textColour)
    KIT_STYLE_PROPERTY(double, padding)

private:
    // The values given here are the initial ones, which show when neither code nor theme has set
    // the property; clearing a style returns to them.
    StyleValue<QString> _textColour{QStringLiteral("black")};
    StyleValue<double> _padding{0.0};
};

// A subclass that asks for its parent class's styles, and one that does not.
class LinkLabel : public Label {};
// Has a style context of its own and does not derive from Label, so Label styles neither find it
// nor can be applied to it.
class Button : public Control {
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("Button");
    QString styleContext() const override { return STYLE_CONTEXT; }
};

// A window class of an application's own that starts from the kit's label look.
class NoticeLabel : public Label {
public:
    // Lookup starts under "Notice"; the base context below is used only if that finds nothing.
    QString styleContext() const override { return QStringLiteral("Notice"); }
    QString baseStyleContext() const override { return Label::STYLE_CONTEXT; }
};

struct ThemeTest : ::testing::Test {
    // The themes are static state shared by all tests, so they are reset before and after each
    // one; otherwise a style registered in one test would show up in the next.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        Theme::setTheme(nullptr);
        // Passing null does not leave the engine without a fallback: fallbackTheme() still returns
        // a usable theme afterwards, which the tests write into directly.
        Theme::setFallbackTheme(nullptr);
    }
    static StyleFunction tagging(const QString& tag)
    {
        // The tag is captured by value because the function is kept in a theme and runs later. The
        // cast is unchecked, so the result may only be run on a Label.
        return [tag](Control& c) { static_cast<Label&>(c).set_textColour(tag); };
    }
};

} // namespace

TEST_F(ThemeTest, LookupRule)
{
    auto app = std::make_shared<ClassVariantTheme>();
    ClassVariantTheme* fallback = Theme::fallbackTheme();
    ASSERT_NE(fallback, nullptr);
    Theme::setTheme(app);

    // Each tag names its source, so the text colour tells which function was chosen. "link" exists
    // in both themes, "search" only in the fallback, and both have a plain style.
    app->setStyleFunction("Label", "", tagging("app-none"));
    app->setStyleFunction("Label", "link", tagging("app-link"));
    fallback->setStyleFunction("Label", "search", tagging("default-search"));
    fallback->setStyleFunction("Label", "link", tagging("default-link"));
    fallback->setStyleFunction("Label", "", tagging("default-none"));

    struct Case {
        const char* variant;
        const char* expected;
        const char* why;
    };
    const Case cases[] = {
        {"link", "app-link", "the application's own (class, variant) comes first"},
        {"search", "default-search", "a variant only the default look knows keeps the default look"},
        {"unknown", "app-none", "an unknown variant falls back to the application's plain style"},
        {"", "app-none", "no variant: the application's plain style"},
    };
    // The order is: exact variant in the application theme, exact variant in the fallback, plain
    // style in the application theme, plain style in the fallback. "search" stops at the second
    // step, "unknown" at the third.
    for (const Case& c : cases) {
        Label label;
        label.set_variant(c.variant);
        // Styling happens here, so the variant has to be set first.
        label.initializeNow();
        EXPECT_EQ(label.textColour(), c.expected) << c.why;
    }

    // A null function withdraws the registration, which opens the last step of the lookup, the
    // fallback's plain style.
    app->setStyleFunction("Label", "", nullptr);
    Label plain;
    plain.initializeNow();
    EXPECT_EQ(plain.textColour(), "default-none") << "nothing in the application theme: the default look";
}

TEST_F(ThemeTest, RegistrationOrderAndReplacement)
{
    ClassVariantTheme theme;
    theme.setStyleFunction("Check", "", tagging("a"));
    theme.setStyleFunction("FormItem", "", tagging("b"));
    theme.setStyleFunction("Check", "", tagging("c")); // replaces in place
    const auto entries = theme.entries();
    // Three calls, two entries: the key is class and variant together, and a replaced entry keeps
    // its first place.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].styleContext, "Check");
    EXPECT_EQ(entries[1].styleContext, "FormItem");
    // A single theme answers only for the exact pair. "Check" has a plain style, yet it is not
    // offered for the variant "other"; falling back is the business of the wider lookup.
    EXPECT_FALSE(theme.getStyleFunction("Check", "other"));
}

TEST_F(ThemeTest, StyleContextDecidesTheClass)
{
    auto app = std::make_shared<ClassVariantTheme>();
    // The typed form takes the context from the class, so this registers under "Label".
    app->setStyleFunction<Label>("", [](Label& l) { l.set_padding(7); });
    Theme::setTheme(app);
    LinkLabel link; // inherits the Label context
    link.initializeNow();
    EXPECT_EQ(link.padding(), 7);
    Button button;
    button.initializeNow(); // no Button style anywhere: untouched
    EXPECT_EQ(button.styleContext(), "Button");
}

TEST_F(ThemeTest, AClassOfItsOwnFallsBackToItsBaseClassLookOnlyWhenNothingStylesIt)
{
    Theme::fallbackTheme()->setStyleFunction("Label", "", tagging("default-label"));
    NoticeLabel plain;
    plain.initializeNow();
    EXPECT_EQ(plain.textColour(), "default-label") << "no style of its own: the base class's look";

    auto app = std::make_shared<ClassVariantTheme>();
    app->setStyleFunction("Notice", "", tagging("app-notice"));
    // The fallback's Label style is still registered at this point, so the next control has both
    // to choose from.
    Theme::setTheme(app);
    NoticeLabel styled;
    styled.initializeNow();
    EXPECT_EQ(styled.textColour(), "app-notice") << "its own style wins";
}

TEST_F(ThemeTest, TypedStyleFunctionRejectsOtherClasses)
{
    ClassVariantTheme theme;
    theme.setStyleFunction<Label>("", [](Label& l) { l.set_padding(1); });
    Button button;
    // The lookup goes by name and succeeds; it is the call that fails. The typed form checks the
    // control's real class before running the function, unlike the unchecked cast in tagging().
    EXPECT_THROW(theme.getStyleFunction("Label", "")(button), std::bad_cast);
}

TEST_F(ThemeTest, CodeWinsOverTheTheme)
{
    auto app = std::make_shared<ClassVariantTheme>();
    app->setStyleFunction<Label>("", [](Label& l) {
        l.set_padding(4);
        l.set_textColour("theme");
    });
    Theme::setTheme(app);
    Label label;
    label.set_padding(10); // set by code before styling
    label.initializeNow();
    // The theme tried to write 4 and was refused for this property only; the text colour,
    // untouched by code, took the theme's value.
    EXPECT_EQ(label.padding(), 10);
    EXPECT_EQ(label.textColour(), "theme");

    // Clears what initialisation left marked as invalid, so the following checks see only the
    // effect of the setters.
    label.validateNow();
    label.set_padding(10); // equal value: nothing
    EXPECT_FALSE(label.isInvalid());
    label.set_padding(12);
    EXPECT_TRUE(label.isInvalid(InvalidationFlag::STYLES));

    // Clearing also gives up the claim made by code, so the next applyStyles() can write 4.
    EXPECT_EQ(label.clearStyle_padding(), 0); // back to the declared initial value
    label.applyStyles();
    EXPECT_EQ(label.padding(), 4); // the theme may write it again
}

TEST_F(ThemeTest, VariantChangeRestylesWithoutStackingChildren)
{
    auto app = std::make_shared<ClassVariantTheme>();
    // Makes a new skin on every run, so each restyling has to get rid of the one before.
    auto skinned = [](Label& l) {
        auto* skin = new Shape;
        skin->graphics().beginFill(0xEEEEEE);
        skin->graphics().drawRect(0, 0, 10, 10);
        skin->graphics().endFill();
        l.set_backgroundSkin(skin);
    };
    app->setStyleFunction<Label>("", skinned);
    app->setStyleFunction<Label>("boxed", [&](Label& l) {
        skinned(l);
        l.set_padding(3);
    });
    Theme::setTheme(app);
    Label label;
    label.initializeNow();
    label.set_variant("boxed");
    // No applyStyles() call was needed: changing the variant of an initialised control restyles it
    // at once.
    EXPECT_EQ(label.padding(), 3);
    label.applyStyles();
    label.applyStyles();
    // Without a running event loop, deferred deletions wait in the queue. They are carried out
    // here so that the count below sees only living skins.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int skins = 0;
    for (QObject* o : label.children())
        skins += qobject_cast<Shape*>(o) ? 1 : 0;
    // The style ran four times, at initialisation, at the variant change and twice by hand, so
    // four skins were made and one may remain.
    EXPECT_EQ(skins, 1);
}

TEST_F(ThemeTest, ASkinSetByCodeRefusesTheThemesSkin)
{
    auto app = std::make_shared<ClassVariantTheme>();
    // A QPointer turns null when its object is destroyed, which lets the test see the end of a
    // skin it does not own.
    QPointer<Shape> offered;
    app->setStyleFunction<Label>("", [&](Label& l) {
        offered = new Shape;
        l.set_backgroundSkin(offered);
    });
    Theme::setTheme(app);
    Label label;
    auto* mine = new Shape;
    // Set before initialisation, so code already holds the property when the theme offers its own
    // skin.
    label.set_backgroundSkin(mine);
    label.initializeNow();
    EXPECT_EQ(label.backgroundSkin(), mine);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(offered.isNull()); // the refused skin does not leak
}

TEST_F(ThemeTest, ReplacingThePrimaryThemeDisposesTheOldOne)
{
    // Reports through a flag that belongs to the test, which can still be read once the theme
    // itself is gone.
    struct Tracked : ClassVariantTheme {
        bool* disposed;
        explicit Tracked(bool* d) : disposed(d) {}
        void dispose() override { *disposed = true; }
    };
    bool disposed = false;
    Theme::setTheme(std::make_shared<Tracked>(&disposed));
    EXPECT_FALSE(disposed);
    // Installing the successor is what disposes of the first theme; the check before it shows that
    // installing a theme alone does not.
    Theme::setTheme(std::make_shared<ClassVariantTheme>());
    EXPECT_TRUE(disposed);
}
