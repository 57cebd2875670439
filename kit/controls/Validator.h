#pragma once

#include "kit/controls/ValidationResultEvent.h"
#include "kit/events/EventDispatcher.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {

// Checks a value and reports the outcome as "valid" or "invalid" (ValidationResultEvent).
//
// The value: what validate() is given, else valueFunction's result, else the text of a
// source that is a kit text control (TextInput, TextArea, ComboBox). A required value
// (the default) fails with requiredFieldError when it is empty.
//
// When: validate() and validateAll() always; besides, when triggerEvent is set (the
// default is "change") and there is a trigger (by default the source), each such event
// of the trigger validates. An empty triggerEvent means explicit validation only.
//
// The validator does not mark the source itself; listeners of "invalid" and "valid" do
// (usually by setting the control's errorString).
class Validator : public EventDispatcher {
public:
    inline static const QString REQUIRED_FIELD_ERROR = QStringLiteral("This field is required.");
    inline static const QString REQUIRED_FIELD_CODE = QStringLiteral("requiredField");

    Validator();
    ~Validator() override;

    // Validates each in order and returns one result event per validator (enabled ones;
    // a disabled validator is skipped), each also dispatched by its validator.
    static std::vector<std::unique_ptr<ValidationResultEvent>> validateAll(const std::vector<Validator*>& validators);

    bool required() const { return _required; }
    void set_required(bool value) { _required = value; }
    const QString& requiredFieldError() const { return _requiredFieldError; }
    void set_requiredFieldError(const QString& value) { _requiredFieldError = value; }
    // A disabled validator reports every value as valid and dispatches nothing.
    bool enabled() const { return _enabled; }
    void set_enabled(bool value) { _enabled = value; }

    EventDispatcher* source() const;
    void set_source(EventDispatcher* source);
    const std::function<QVariant()>& valueFunction() const { return _valueFunction; }
    void set_valueFunction(std::function<QVariant()> fn) { _valueFunction = std::move(fn); }
    const QString& triggerEvent() const { return _triggerEvent; }
    void set_triggerEvent(const QString& type);
    // The dispatcher whose triggerEvent validates; null means the source.
    EventDispatcher* trigger() const;
    void set_trigger(EventDispatcher* trigger);

    // Validates value (or the value from valueFunction or the source), dispatches the
    // outcome unless suppressEvents, and returns it.
    std::unique_ptr<ValidationResultEvent> validate(std::optional<QVariant> value = std::nullopt,
                                                    bool suppressEvents = false);

protected:
    // The findings for a value; the base checks only "required". Subclasses call it first.
    virtual std::vector<ValidationResult> doValidation(const QVariant& value);
    static bool isEmptyValue(const QVariant& value);

private:
    QVariant valueFromSource() const;
    void attachTrigger();

    bool _required = true;
    QString _requiredFieldError = REQUIRED_FIELD_ERROR;
    bool _enabled = true;
    EventDispatcher* _source = nullptr;
    std::weak_ptr<void> _sourceAlive;
    EventDispatcher* _trigger = nullptr;
    std::weak_ptr<void> _triggerAlive;
    std::function<QVariant()> _valueFunction;
    QString _triggerEvent = Event::CHANGE;
    ScopedListeners _triggerListener;
};

} // namespace kit
