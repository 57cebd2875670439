#pragma once

#include <QString>

namespace tesmora {

// The fixed table of MIME types by file extension (71 extensions) that uploads are
// labelled with. Only the name counts; the content is never looked at.
class MimeTypes {
public:
    MimeTypes() = delete;

    static inline const QString DEFAULT_TYPE = QStringLiteral("application/octet-stream");

    // The type for the text after the last "." of name, compared without regard to case;
    // DEFAULT_TYPE when there is no such text or the table lacks it.
    static QString forName(const QString& name);
};

} // namespace tesmora
