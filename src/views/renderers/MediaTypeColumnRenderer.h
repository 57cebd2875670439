#pragma once

#include "kit/lists/LayoutGroupItemRenderer.h"

#include <memory>

namespace kit {
class AssetLoader;
}

namespace tesmora {

class TesmoraItem;

// The "Type" cell: a vinyl or a CD icon, 15 pixels from the left, centred vertically. Any
// other type (cassettes; there is no cassette icon) shows neither, both out of the layout.
class MediaTypeColumnRenderer : public kit::LayoutGroupItemRenderer {
    Q_OBJECT
public:
    inline static const QString ICON_VINYL = QStringLiteral("images/icoVinyl.png");
    inline static const QString ICON_CD = QStringLiteral("images/icoCD.png");

    MediaTypeColumnRenderer();
    ~MediaTypeColumnRenderer() override;

    std::any data() const override;
    void set_data(const std::any& value) override;
    const std::shared_ptr<TesmoraItem>& stateData() const { return _stateData; }

    void resetFields() {}

    kit::AssetLoader* imgVinyl() const { return _imgVinyl; }
    kit::AssetLoader* imgCD() const { return _imgCD; }

protected:
    void update() override;
    void initialize() override;

private:
    static void show(kit::AssetLoader* icon, bool shown);

    std::shared_ptr<TesmoraItem> _stateData;
    kit::AssetLoader* _imgVinyl;
    kit::AssetLoader* _imgCD;
};

} // namespace tesmora
