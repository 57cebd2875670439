#pragma once

#include <QString>

namespace tesmora {

// The HTML of a link of the popups and the landing screen: an "event:" link (the label
// announces it instead of navigating) drawn blue and underlined. target and text are
// escaped, so a configured address cannot add markup.
QString popupLinkHtml(const QString& target, const QString& text);

} // namespace tesmora
