#pragma once
// Cells and recyclers that record what a list or grid asks of them.

#include "kit/core/Control.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/lists/DisplayObjectRecycler.h"
#include "kit/lists/IItemRenderer.h"

#include <QCoreApplication>
#include <QStringList>
#include <map>
#include <memory>

namespace lists_test {

// A cell 20 pixels high, 50 when its text starts with "tall", or its minHeight.
class TextCell : public kit::Control, public kit::IItemRenderer {
public:
    kit::CellState state;
    void set_cellState(const kit::CellState& s) override
    {
        state = s;
        setInvalid(kit::InvalidationFlag::DATA);
    }
    QString text() const { return state.text; }

protected:
    void update() override
    {
        saveMeasurements(40, state.text.startsWith("tall") ? 50 : 20);
        kit::Control::update();
    }
};

// What one recycler was asked, per cell: "update 3", "reset 3", "destroy".
struct RecyclerLog {
    int created = 0;
    int updated = 0;
    int reset = 0;
    int destroyed = 0;
    std::map<const void*, QStringList> history;

    // Every cell was reset before it showed another row, and nothing reached it after it
    // was destroyed. Returns the first fault found, or an empty text.
    QString fault() const
    {
        for (const auto& [cell, lines] : history) {
            QString shown;
            bool destroyedCell = false;
            for (const QString& line : lines) {
                if (destroyedCell)
                    return "a destroyed cell was used: " + lines.join(", ");
                if (line == "destroy") {
                    destroyedCell = true;
                } else if (line.startsWith("reset")) {
                    shown.clear();
                } else if (!shown.isEmpty() && shown != line) {
                    return "a cell showed another row without reset: " + lines.join(", ");
                } else {
                    shown = line;
                }
            }
        }
        return {};
    }
};

inline kit::RecyclerPtr recordingRecycler(RecyclerLog& log)
{
    return kit::DisplayObjectRecycler::withFunction<TextCell>(
        [&log] {
            ++log.created;
            return new TextCell;
        },
        [&log](TextCell& cell, const kit::CellState& s) {
            ++log.updated;
            log.history[&cell] << "update " + s.text;
        },
        [&log](TextCell& cell, const kit::CellState& s) {
            ++log.reset;
            log.history[&cell] << "reset " + s.text;
        },
        [&log](TextCell& cell) {
            ++log.destroyed;
            log.history[&cell] << "destroy";
        });
}

inline std::vector<QString> numbered(int n, const QString& prefix = QStringLiteral("item "))
{
    std::vector<QString> items;
    items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        items.push_back(prefix + QString::number(i));
    return items;
}

// A hidden window whose stage holds the control under test.
struct OnStage {
    static kit::WindowAttributes hidden()
    {
        kit::WindowAttributes a;
        a.hidden = true;
        a.width = 600;
        a.height = 400;
        return a;
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<kit::Window> window = std::make_unique<kit::Window>(hidden());
    kit::Stage& stage = *window->stage();
};

} // namespace lists_test
