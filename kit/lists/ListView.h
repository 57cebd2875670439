#pragma once

#include "kit/lists/ItemToText.h"
#include "kit/lists/VirtualRowsView.h"

namespace kit {

// A collection shown as a vertical list of item renderers, one per item, of which only
// those on screen exist (see VirtualRowsView). Each renderer gets the item and its text
// (itemToText; texts and numbers show as they are by default).
class ListView : public VirtualRowsView {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("ListView");
    // A list without background and frame.
    inline static const QString VARIANT_BORDERLESS = QStringLiteral("borderless");

    ListView();

    const ItemToTextFunction& itemToText() const { return _itemToText; }
    // Null restores the default.
    void set_itemToText(ItemToTextFunction fn);
    // By default ItemRenderers (null restores that).
    const RecyclerPtr& itemRendererRecycler() const { return _itemRendererRecycler; }
    void set_itemRendererRecycler(RecyclerPtr recycler);

    QString styleContext() const override { return STYLE_CONTEXT; }

protected:
    int columnCount() const override { return 1; }
    RecyclerPtr cellRecycler(int column) const override;
    QString cellText(const std::any& item, int column) const override;

private:
    ItemToTextFunction _itemToText;
    RecyclerPtr _itemRendererRecycler;
};

} // namespace kit
