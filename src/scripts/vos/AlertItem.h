#pragma once

#include "platform/Json.h"
#include "scripts/interfaces/ISelectable.h"

#include <QString>
#include <memory>

namespace tesmora {

class TesmoraItem;

// One due cleaning reminder as the reminder card lists it: the stored record's id and
// date text, the collection entry it names (null when the collection holds none) and
// whether the user ticked its row.
class AlertItem : public ISelectable {
public:
    // An item from a stored record: its "id" and "date" as text (a missing or non-text
    // member gives a null text); no entry, not selected.
    static std::shared_ptr<AlertItem> objectFromString(const platform::JsonValue& record);

    const QString& date() const { return _date; }
    void set_date(const QString& value) { _date = value; }
    const QString& id() const { return _id; }
    void set_id(const QString& value) { _id = value; }
    const std::shared_ptr<TesmoraItem>& kestoItem() const { return _kestoItem; }
    void set_kestoItem(std::shared_ptr<TesmoraItem> value) { _kestoItem = std::move(value); }

    bool isSelected() const override { return _isSelected; }
    void set_isSelected(bool value) override { _isSelected = value; }

private:
    QString _date;
    QString _id;
    std::shared_ptr<TesmoraItem> _kestoItem;
    bool _isSelected = false;
};

} // namespace tesmora
