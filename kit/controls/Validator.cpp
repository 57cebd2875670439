/*
 * Turns a value into a list of findings and wraps them in a valid or invalid event. Validation
 * runs on a direct call or from a listener on the trigger, which attachTrigger() sets anew
 * whenever the source, the trigger or the event type changes. Source and trigger are not owned:
 * each is kept with a weak token and read as null once it is gone.
 */
#include "kit/controls/Validator.h"

#include "kit/controls/ITextControl.h"

#include <algorithm>

namespace kit {

Validator::Validator() = default;
Validator::~Validator() = default;

std::vector<std::unique_ptr<ValidationResultEvent>> Validator::validateAll(const std::vector<Validator*>& validators)
{
    std::vector<std::unique_ptr<ValidationResultEvent>> events;
    for (Validator* validator : validators) {
        if (validator && validator->enabled())
            events.push_back(validator->validate());
    }
    return events;
}

EventDispatcher* Validator::source() const
{
    return _sourceAlive.expired() ? nullptr : _source;
}

void Validator::set_source(EventDispatcher* source)
{
    _source = source;
    _sourceAlive = source ? source->aliveToken() : std::weak_ptr<void>();
    attachTrigger();
}

void Validator::set_triggerEvent(const QString& type)
{
    _triggerEvent = type;
    attachTrigger();
}

EventDispatcher* Validator::trigger() const
{
    // An explicit trigger that has been destroyed gives null; it does not fall back to the source.
    if (_trigger)
        return _triggerAlive.expired() ? nullptr : _trigger;
    return source();
}

void Validator::set_trigger(EventDispatcher* trigger)
{
    _trigger = trigger;
    _triggerAlive = trigger ? trigger->aliveToken() : std::weak_ptr<void>();
    attachTrigger();
}

void Validator::attachTrigger()
{
    // The old listener goes first, so a change of dispatcher or type never leaves two validations
    // per event. An empty type stops here, detached.
    _triggerListener.clear();
    EventDispatcher* dispatcher = trigger();
    if (dispatcher && !_triggerEvent.isEmpty())
        _triggerListener.add(dispatcher, _triggerEvent, [this](Event&) { validate(); });
}

std::unique_ptr<ValidationResultEvent> Validator::validate(std::optional<QVariant> value, bool suppressEvents)
{
    std::vector<ValidationResult> results;
    // A given value counts even when it is a null QVariant; only an omitted one is fetched.
    // Disabled, the results stay empty, which makes the event valid.
    if (_enabled)
        results = doValidation(value ? *value : valueFromSource());
    // Worked out before the results are moved into the event.
    const bool invalid = std::any_of(results.begin(), results.end(), [](const ValidationResult& r) { return r.isError; });
    auto event = std::make_unique<ValidationResultEvent>(invalid ? ValidationResultEvent::INVALID
                                                                 : ValidationResultEvent::VALID,
                                                         std::move(results));
    // Listeners run before the caller receives this same event object.
    if (_enabled && !suppressEvents)
        dispatchEvent(*event);
    return event;
}

std::vector<ValidationResult> Validator::doValidation(const QVariant& value)
{
    if (_required && isEmptyValue(value))
        return {ValidationResult{true, QString(), REQUIRED_FIELD_CODE, _requiredFieldError}};
    return {};
}

bool Validator::isEmptyValue(const QVariant& value)
{
    // Judged by the string form: 0 and false become "0" and "false" and are not empty, nor is a
    // single space.
    return !value.isValid() || value.isNull() || value.toString().isEmpty();
}

QVariant Validator::valueFromSource() const
{
    if (_valueFunction)
        return _valueFunction();
    // A source that is gone or is no text control yields an invalid QVariant, which fails a
    // required check.
    if (auto* text = dynamic_cast<ITextControl*>(source()))
        return text->text();
    return {};
}

} // namespace kit
