/*
 * Writes the multipart bodies for a file upload and for a batch of folder searches or creations,
 * and reads a batch's answer back into names and ids. A batch goes through request(): batchBody()
 * numbers the parts by position in names, the transport sends them, and parseBatchAnswer() uses
 * the numbers echoed in the answer to find the name each part belongs to. The same names list and
 * create flag must therefore serve both the writing and the reading. No state is kept between
 * calls; uploadBody() stands apart from the batch path.
 */
#include "scripts/drive/DriveMultipart.h"

#include "platform/Json.h"
#include "platform/Trace.h"
#include "scripts/drive/DriveItems.h"
#include "scripts/drive/DriveTransport.h"

#include <QByteArrayView>

namespace tesmora {

namespace {

const QByteArray BATCH_LINE_END = "\r\n";

// "<response-item12>" (angle brackets optional, blanks around), as the number it names; -1
// for anything else. line is one line of a part without its line break.
qsizetype contentIdOf(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    // Both helpers consume the front of line through the reference, so the order of the calls
    // below is the grammar being read.
    const auto skipBlanks = [&] {
        while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t'))
            line = line.sliced(1);
    };
    // Matches without regard to case and leaves line untouched on a mismatch.
    const auto take = [&](QByteArrayView word) {
        if (line.size() < word.size() || line.first(word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        line = line.sliced(word.size());
        return true;
    };
    if (!take("content-id:"))
        return -1;
    skipBlanks();
    if (!line.isEmpty() && line.front() == '<')
        line = line.sliced(1);
    if (!take("response-item"))
        return -1;
    qsizetype digits = 0;
    qsizetype number = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
        if (digits < 9) // more than nine digits name no request; the count alone tells
            number = number * 10 + (line[digits] - '0');
        ++digits;
    }
    if (digits == 0 || digits > 9)
        return -1;
    line = line.sliced(digits);
    if (!line.isEmpty() && line.front() == '>')
        line = line.sliced(1);
    skipBlanks();
    // Leftover text rejects the line: "Content-ID: <response-item12>" gives 12, but
    // "<response-item12x>" gives -1 rather than a wrong position.
    return line.isEmpty() ? number : -1;
}

// The first line of the part that names its request; -1 when none does.
qsizetype partPosition(QByteArrayView part)
{
    while (!part.isEmpty()) {
        const qsizetype end = part.indexOf('\n');
        // The last line may lack a line break, so the remainder is tried as a line before the loop
        // ends.
        const qsizetype position = contentIdOf(end < 0 ? part : part.first(end));
        if (position >= 0)
            return position;
        if (end < 0)
            break;
        part = part.sliced(end + 1);
    }
    return -1;
}

} // namespace

// Gives the bytes before and after the file's content, so the content itself is not copied here.
// For content "abc" the sender puts head, then abc, then tail.
DriveMultipart::UploadBody DriveMultipart::uploadBody(const QByteArray& boundary, const QString& name, const QString& mimeType,
                                              const std::optional<QStringList>& parents)
{
    platform::JsonValue metadata = platform::JsonValue::object();
    metadata["name"] = platform::toJson(name);
    // An empty list is treated like no list: the metadata then has no "parents" member at all.
    if (parents && !parents->isEmpty()) {
        platform::JsonValue ids = platform::JsonValue::array();
        for (const QString& id : *parents)
            ids.push_back(platform::toJson(id));
        metadata["parents"] = ids;
    }
    UploadBody body;
    body.head += "--" + boundary + BATCH_LINE_END;
    body.head += "Content-Type: application/json; charset=UTF-8" + BATCH_LINE_END + BATCH_LINE_END;
    body.head += platform::writeJson(metadata);
    body.head += BATCH_LINE_END + "--" + boundary + BATCH_LINE_END;
    body.head += "Content-Type: " + mimeType.toUtf8() + BATCH_LINE_END + BATCH_LINE_END;
    // The leading line break belongs to the delimiter, so it does not become part of the file's
    // content.
    body.tail = BATCH_LINE_END + "--" + boundary + "--";
    return body;
}

QByteArray DriveMultipart::batchBody(const QByteArray& boundary, const QStringList& names,
                                 const std::optional<QString>& parentId, bool create)
{
    QByteArray body;
    for (qsizetype i = 0; i < names.size(); ++i) {
        body += "--" + boundary + BATCH_LINE_END;
        body += "Content-Type: application/http" + BATCH_LINE_END;
        // The number is the zero-based index in names and is what partPosition() looks for in the
        // answer. Matching by number also keeps two equal names apart.
        body += "Content-ID: <item" + QByteArray::number(i) + ">" + BATCH_LINE_END;
        body += BATCH_LINE_END;
        if (create) {
            body += "POST /drive/v3/files" + BATCH_LINE_END;
            body += "Content-Type: application/json" + BATCH_LINE_END;
            body += BATCH_LINE_END;
            body += DriveItems::folderMetadata(names[i], parentId);
            body += BATCH_LINE_END;
        } else {
            // The encoding keeps a character such as & in a folder name from ending the q
            // parameter early.
            body += "GET /drive/v3/files?q=" + DriveItems::encodeQuery(DriveItems::folderQuery(names[i], parentId)).toUtf8() +
                    "&fields=files(id,name)" + BATCH_LINE_END;
            body += BATCH_LINE_END;
        }
    }
    body += BATCH_LINE_END + "--" + boundary + "--";
    return body;
}

std::vector<DriveMultipart::Entry> DriveMultipart::parseBatchAnswer(const QByteArray& answer, const QStringList& names,
                                                            bool create)
{
    // ids holds what was found, answered which positions are settled. They differ when a part is
    // valid JSON but carries no id, as when a search matched nothing.
    std::vector<std::optional<QString>> ids(size_t(names.size()));
    std::vector<bool> answered(size_t(names.size()), false);
    const QString kind = create ? QStringLiteral("create") : QStringLiteral("search");
    const QByteArrayView delimiter = "--batch";
    const QByteArrayView all(answer);
    for (qsizetype from = 0; from <= all.size();) {
        qsizetype next = all.indexOf(delimiter, from);
        const QByteArrayView part = all.sliced(from, (next < 0 ? all.size() : next) - from);
        // Going one past the end stops the loop after the last piece. A delimiter at the very end
        // leaves from equal to the size, which still gives a valid, empty piece.
        from = next < 0 ? all.size() + 1 : next + delimiter.size();
        // Drops the pieces that hold no answer, such as the text before the first delimiter and
        // the remains of the closing one.
        if (!part.contains(QByteArrayView("Content-Type: application/http")))
            continue;
        const qsizetype position = partPosition(part);
        // The range check guards the indexing below, as the number comes from the answer. Of two
        // parts with the same number, the first that parses wins.
        if (position < 0 || position >= names.size() || answered[size_t(position)])
            continue;
        // The outermost braces cut the JSON out from between the inner HTTP headers and the
        // trailing line break.
        const qsizetype open = part.indexOf('{');
        const qsizetype close = part.lastIndexOf('}');
        if (open < 0 || close < open)
            continue;
        try {
            const platform::JsonValue json = platform::parseJson(
                std::string_view(part.data() + open, size_t(close - open + 1)));
            // Set after parsing, so a part with broken JSON leaves its position open for a later
            // part with the same number.
            answered[size_t(position)] = true;
            std::optional<QString> id;
            if (create) {
                id = platform::stringMember(json, "id");
            } else if (json.is_object()) {
                const auto files = json.find("files");
                // With several folders of the same name, the first one listed is taken.
                if (files != json.end() && files->is_array() && !files->empty())
                    id = platform::stringMember(files->front(), "id");
            }
            if (!id)
                continue;
            ids[size_t(position)] = id;
            platform::trace((create ? QStringLiteral("Batch created folder: ") : QStringLiteral("Batch found folder: ")) +
                            names[position] + QStringLiteral(" (ID: ") + *id + QLatin1Char(')'));
        } catch (const std::exception& e) {
            platform::trace(QStringLiteral("Error parsing batch %1 item: ").arg(kind) + QString::fromUtf8(e.what()));
        }
    }
    std::vector<Entry> entries;
    // Parts may arrive in any order; this restores the order of names and skips those without an
    // id. With names A, B, C and ids for 2 and 0, the result is A, C.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (ids[size_t(i)])
            entries.push_back({*ids[size_t(i)], names[i]});
    return entries;
}

// A failure here means the exchange as a whole failed. A single item that was refused or not found
// just has no entry, so a successful result can be shorter than names.
platform::Outcome<std::vector<DriveMultipart::Entry>> DriveMultipart::request(DriveTransport& transport,
                                                                      const QByteArray& boundary,
                                                                      const QStringList& names,
                                                                      const std::optional<QString>& parentId,
                                                                      bool create)
{
    const platform::Outcome<QByteArray> answer =
        transport.send({DriveItems::batchUrl(), "POST",
                        {{"Content-Type", "multipart/mixed; boundary=\"" + boundary + "\""}}, 0,
                        batchBody(boundary, names, parentId, create), {}, DriveReply::Batch});
    if (!answer)
        return answer.failure();
    return parseBatchAnswer(answer.value(), names, create);
}

} // namespace tesmora
