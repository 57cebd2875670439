#pragma once

#include "ui/TitleWindow.h"

namespace tesmora {

// Names the product and its version, says in a few paragraphs what the program does and
// does not do with the user's data, and links to the maker's contact address and policy
// pages (opened with the system's handler; the popup stays). The close button and Escape
// remove it. Sized from the top-level application when made.
class AboutPopup : public TitleWindow {
    Q_OBJECT
public:
    AboutPopup();
    ~AboutPopup() override;

    void onLinkOpen(kit::Event& event);

protected:
    void initialize() override;
    void closeButton_triggerHandler(kit::Event& event) override;

private:
    void close();
};

} // namespace tesmora
