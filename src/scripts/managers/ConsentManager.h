#pragma once

#include "platform/Json.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace tesmora {

// Remembers that the user accepted the consent policy, and in which policy version, in
// "consent.json" directly inside a folder (the storage folder). Main thread only; reads
// and writes the file synchronously.
class ConsentManager {
public:
    inline static const QString CURRENT_POLICY_VERSION = QStringLiteral("1.0");
    inline static const QString CONSENT_FILE = QStringLiteral("consent.json");
    // The largest consent file read (a record is about 150 bytes); a larger one is kept
    // aside as "consent.json.unreadable-<time>" and counts as none.
    static constexpr qint64 MAX_FILE_BYTES = 64 * 1024;

    // Makes storageDir when it is missing (a failure to do so throws platform::IoError)
    // and loads the record; a missing, unreadable, oversized or malformed record counts as
    // none.
    explicit ConsentManager(const QString& storageDir);

    // Whether the user must be asked: no record, "accepted" not true (the literal true or a
    // non-zero number), or a "policyVersion" other than the text "1.0".
    bool isConsentRequired() const;
    bool hasUserConsented() const;
    // Records acceptance now and writes the file. A failed write is traced; the record
    // still counts for this run.
    void recordConsent();
    // Writes the record: TAB-indented, members in their order, no final line break.
    void saveConsent();
    // Forgets the record and deletes the file.
    void revokeConsent();
    // The record as loaded or recorded; empty when there is none.
    const std::optional<platform::JsonValue>& getConsentRecord() const { return consentData; }
    // The application's version from its metadata; "unknown" when there is none.
    static QString getAppVersion();

    const QString& storageDir() const { return _storageDir; }
    const QString& consentPath() const { return _consentPath; }

    // The clock recordConsent reads (tests fix it); null restores the system clock.
    static void setClock(std::function<QDateTime()> clock);

private:
    void ensureDirectory();
    void loadConsent();
    static bool acceptedIsTrue(const platform::JsonValue& record);

    QString _storageDir;
    QString _consentPath;
    std::optional<platform::JsonValue> consentData;
};

} // namespace tesmora
