#pragma once

#include "kit/layout/LayoutGroup.h"

namespace kit {
class Label;
}

namespace tesmora {

// The title bar that opens each section of the entry form: one line of bold grey text
// on a bar 60 high with a thin grey line along its bottom edge. A new title shows at the
// next validation.
class FormHeader : public kit::LayoutGroup {
    Q_OBJECT
public:
    explicit FormHeader(const QString& title = {});

    const QString& title() const { return _title; }
    void set_title(const QString& value);

    kit::Label* lblTitle() const { return _lblTitle; }

protected:
    void initialize() override;
    void update() override;

private:
    QString _title = QStringLiteral("Search");
    kit::Label* _lblTitle = nullptr;
};

} // namespace tesmora
