#pragma once

#include "platform/Outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tesmora {

class DriveTransport;

// The multipart bodies the Drive client sends and the multipart answers it reads: the
// upload of a new file (metadata, then the content) and the batch of many folder searches
// or creations under one parent. Pure functions of their arguments: the caller draws the
// boundary and sends the request.
class DriveMultipart {
public:
    struct Entry {
        QString id, name;
        bool operator==(const Entry&) const = default;
    };

    // An upload's body around its content, which goes out between the two from the caller's
    // array rather than copied into one buffer: the delimiter, the JSON metadata ("name", and
    // "parents" when there are any), the content part's header; then the closing delimiter.
    struct UploadBody {
        QByteArray head;
        QByteArray tail;
    };
    static UploadBody uploadBody(const QByteArray& boundary, const QString& name, const QString& mimeType,
                                 const std::optional<QStringList>& parents);

    // One inner request per name, "Content-ID: <itemN>" by its position.
    static QByteArray batchBody(const QByteArray& boundary, const QStringList& names,
                                const std::optional<QString>& parentId, bool create);

    // The entries of a batch answer, in the order of the names they answer. Each part names
    // the request it answers ("Content-ID: <response-item3>"); its place in the answer says
    // nothing. A part without a readable Content-ID, out of range, repeated, or whose body is
    // not JSON with an id (a creation's "id", a search's first match's "id") answers nothing.
    static std::vector<Entry> parseBatchAnswer(const QByteArray& answer, const QStringList& names, bool create);

    // Sends the searches (or creations) of names under parentId as one batch request with that
    // boundary and reads its answer. A failed exchange is a failure; parts that answer
    // nothing are left out of the entries.
    static platform::Outcome<std::vector<Entry>> request(DriveTransport& transport, const QByteArray& boundary,
                                                         const QStringList& names,
                                                         const std::optional<QString>& parentId, bool create);
};

} // namespace tesmora
