/*
 * Joins fixed markup and two escaped strings into one anchor.
 */
#include "views/components/PopupLinks.h"

namespace tesmora {

QString popupLinkHtml(const QString& target, const QString& text)
{
    // Single quotes get a replacement of their own because toHtmlEscaped leaves them alone, and
    // x'y would end the href after x.
    return QStringLiteral("<a href='event:") + target.toHtmlEscaped().replace(QLatin1Char('\''), "&#39;") +
           QStringLiteral("'><font color='#1a73e8'><u>") + text.toHtmlEscaped() + QStringLiteral("</u></font></a>");
}

} // namespace tesmora
