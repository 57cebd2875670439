// String validators: required by default with the kit's message, length limits, value
// from a function or a text control, trigger events, and validateAll.
#include "kit/controls/StringValidator.h"
#include "kit/controls/TextInput.h"

#include <gtest/gtest.h>

using namespace kit;

// Checks string validation from the value's source to the announced result. A value comes from a
// function, from a text control or directly as an argument; validate() returns an event holding
// the results and also announces a valid or invalid event to listeners. A change of the source
// control can trigger the same check, and validateAll() runs several validators in turn.
TEST(StringValidator, RequiredByDefaultWithTheKitsMessage)
{
    StringValidator validator;
    QString text;
    // Captures the variable by reference, so each validate() sees the text as it is at that
    // moment.
    validator.set_valueFunction([&] { return QVariant(text); });
    QStringList heard;
    validator.addEventListener(ValidationResultEvent::VALID, [&](Event&) { heard << "valid"; });
    validator.addEventListener(ValidationResultEvent::INVALID, [&](Event& e) {
        heard << static_cast<ValidationResultEvent&>(e).message();
    });
    auto result = validator.validate();
    // An assertion, because the lines below read the first result.
    ASSERT_EQ(result->results().size(), 1u);
    EXPECT_TRUE(result->results()[0].isError);
    EXPECT_EQ(result->results()[0].errorString, QStringLiteral("This field is required."));
    text = QStringLiteral("  ");
    EXPECT_FALSE(validator.validate()->hasError()) << "blanks are a value, as typed";
    validator.set_required(false);
    text.clear();
    EXPECT_FALSE(validator.validate()->hasError());
    // One announcement for each of the three calls, in order.
    EXPECT_EQ(heard, QStringList({"This field is required.", "valid", "valid"}));
}

TEST(StringValidator, LengthLimits)
{
    StringValidator validator;
    validator.set_minLength(3);
    validator.set_maxLength(5);
    struct Case {
        const char* value;
        const char* code;
    };
    // Both limits are inclusive: lengths 3 and 5 pass, 2 and 6 fail. An empty value is also
    // shorter than 3 but yields just one result, the required one. A null code marks a valid row.
    const Case cases[] = {{"ab", "tooShort"}, {"abc", nullptr}, {"abcde", nullptr}, {"abcdef", "tooLong"}, {"", "requiredField"}};
    for (const Case& c : cases) {
        auto event = validator.validate(QVariant(QString::fromUtf8(c.value)), true);
        if (!c.code) {
            EXPECT_EQ(event->type(), ValidationResultEvent::VALID) << c.value;
            continue;
        }
        ASSERT_EQ(event->results().size(), 1u) << c.value;
        EXPECT_EQ(event->results()[0].errorCode, QString::fromUtf8(c.code));
    }
    EXPECT_TRUE(validator.validate(QVariant(QStringLiteral("ab")), true)->message().contains("at least 3"));
}

TEST(StringValidator, SourceTextAndTriggerEvent)
{
    // Declared before the validator, so it is destroyed after it and the validator's source
    // outlives it.
    TextInput input;
    StringValidator validator;
    validator.set_source(&input);
    int invalid = 0;
    validator.addEventListener(ValidationResultEvent::INVALID, [&](Event&) { ++invalid; });
    input.set_text(QStringLiteral("x"));
    // Only this second change is invalid: "x" passed, and the now empty text breaks the required
    // rule.
    input.set_text(QString());
    EXPECT_EQ(invalid, 1) << "the source's change validates it";
    validator.set_triggerEvent(QString());
    input.set_text(QStringLiteral("y"));
    input.set_text(QString());
    EXPECT_EQ(invalid, 1) << "without a trigger event only explicit validation";
    EXPECT_TRUE(validator.validate()->hasError()) << "reads the source's text";
}

TEST(Validator, ValidateAllReturnsOneEventPerValidator)
{
    StringValidator title, artist, publisher;
    title.set_valueFunction([] { return QVariant(QStringLiteral("Blue Train")); });
    artist.set_valueFunction([] { return QVariant(QString()); });
    publisher.set_valueFunction([] { return QVariant(QString()); });
    // Its empty value would fail if it were checked, so skipping it makes a difference to the
    // outcome.
    publisher.set_enabled(false);
    int dispatched = 0;
    // Listens on the disabled validator as well, so an event from it would raise the count to 3.
    for (StringValidator* v : {&title, &artist, &publisher}) {
        v->addEventListener(ValidationResultEvent::VALID, [&](Event&) { ++dispatched; });
        v->addEventListener(ValidationResultEvent::INVALID, [&](Event&) { ++dispatched; });
    }
    const auto events = Validator::validateAll({&title, &artist, &publisher});
    ASSERT_EQ(events.size(), 2u) << "a disabled validator is skipped";
    // Events come in the order of the list: the title passes, the artist is empty and fails.
    EXPECT_FALSE(events[0]->hasError());
    EXPECT_TRUE(events[1]->hasError());
    EXPECT_EQ(dispatched, 2) << "each validator also announces its result";
}
