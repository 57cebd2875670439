#pragma once

#include "kit/lists/LayoutGroupItemRenderer.h"

#include <memory>

namespace kit {
class Label;
}

namespace tesmora {

class AlertItem;
class BorderedThumbnail;

// The "Title" cell of the reminder card's list: the entry's thumbnail, its title and
// "Last cleaned: <date text>" (or "Unknown"). A reminder whose entry is gone shows the
// empty frame, "Entry not in the collection" and "Last cleaned: Unknown".
class TitleDescAlertColumnRenderer : public kit::LayoutGroupItemRenderer {
    Q_OBJECT
public:
    inline static const QString ORPHAN_TITLE = QStringLiteral("Entry not in the collection");

    TitleDescAlertColumnRenderer();

    // The row's reminder; another type of data is taken as none.
    std::any data() const override;
    void set_data(const std::any& value) override;
    const std::shared_ptr<AlertItem>& stateData() const { return _stateData; }

    // Before the cell shows another row: the picture goes.
    void resetFields();

    int imageSize() const { return _imageSize; }
    kit::Label* lblTitle() const { return _lblTitle; }
    kit::Label* lblDescription() const { return _lblDescription; }
    BorderedThumbnail* alThumb() const { return _alThumb; }

protected:
    void update() override;
    void initialize() override;

private:
    std::shared_ptr<AlertItem> _stateData;
    int _imageSize = 60;
    kit::Label* _lblTitle = nullptr;
    kit::Label* _lblDescription = nullptr;
    BorderedThumbnail* _alThumb = nullptr;
};

} // namespace tesmora
