// The reminders file ("#data/alerts.json") and the consent record ("consent.json") on
// arbitrary bytes: a restore brings both back from Drive as they were stored there. The
// same bytes are put into both. Checks, besides the sanitizers' own:
// - reminders: a JSON array is taken as it is and the file left alone; anything else is
//   moved aside whole (never lost, never overwritten) and the list starts empty; what is
//   due is counted as it is shown; the list written and read again is the same list;
// - consent: the record is the file's JSON, or none when it is not JSON; without an
//   acceptance consent is required; the record written and read again gives the same
//   answers; a new acceptance always counts, also after reading it back.
#include "ScratchFolder.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/Trace.h"
#include "scripts/data/DataManager.h"
#include "scripts/managers/ConsentManager.h"
#include "scripts/utils/AlertManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

using namespace tesmora;

namespace {

[[noreturn]] void fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_restored_records: %s %s\n", what, qPrintable(detail));
    std::abort();
}

struct Fixture {
    fuzz_support::ScratchFolder folder;
    std::unique_ptr<DataManager> store;
    std::unique_ptr<AlertManager> alerts;
    std::unique_ptr<AlertManager> readBack;
    Fixture()
    {
        qputenv("TESMORA_STORAGE_DIR", folder.path().toUtf8());
        QDir().mkpath(folder.file(QStringLiteral("#data")));
        store = std::make_unique<DataManager>(folder.path()); // never loaded: an empty collection
        alerts = std::make_unique<AlertManager>(store.get(), folder.path());
        readBack = std::make_unique<AlertManager>(store.get(), folder.path());
    }
};

std::optional<platform::JsonValue> parsed(const QByteArray& bytes)
{
    try {
        return platform::parseJson(bytes);
    } catch (const platform::JsonError&) {
        return std::nullopt;
    }
}

void checkAlerts(Fixture& f, const QByteArray& bytes, const std::optional<platform::JsonValue>& json)
{
    const QString path = f.alerts->storagePath();
    const QDir data(QFileInfo(path).path());
    for (const QString& aside : data.entryList({QStringLiteral("alerts.json.*")}, QDir::Files))
        QFile::remove(data.filePath(aside));
    fuzz_support::putFile(path, bytes);

    const platform::JsonValue list = f.alerts->loadAlerts();
    if (!list.is_array() || !f.alerts->writeBlocked().isEmpty())
        fail("the reminders are no list, or writes are held back");
    const QStringList aside = data.entryList({QStringLiteral("alerts.json.unreadable-*")}, QDir::Files);
    if (json && json->is_array()) {
        if (list != *json || !aside.isEmpty() || platform::readFile(path) != bytes)
            fail("a readable list was not taken as it is, or the file was touched");
    } else {
        if (!list.empty() || aside.size() != 1 || QFile::exists(path) ||
            platform::readFile(data.filePath(aside.first())) != bytes)
            fail("an unreadable file was not kept aside whole");
    }

    for (const QDateTime& now : {QDateTime::fromMSecsSinceEpoch(0), QDateTime::currentDateTime(),
                                 QDateTime::fromMSecsSinceEpoch(qint64(1) << 45)}) {
        if (f.alerts->getAlertCountAt(now) != f.alerts->getAlertsToShowAt(now)->length())
            fail("the reminders due are counted otherwise than shown");
    }
    f.alerts->writeToFile();
    if (f.readBack->loadAlerts() != list)
        fail("the list written does not read back the same");
}

void checkConsent(const QString& folder, const QByteArray& bytes, const std::optional<platform::JsonValue>& json)
{
    const QString path = folder + QLatin1Char('/') + ConsentManager::CONSENT_FILE;
    fuzz_support::putFile(path, bytes);
    ConsentManager consent(folder);
    const auto& record = consent.getConsentRecord();
    if (record.has_value() != json.has_value() || (record && *record != *json))
        fail("the record is not the file's JSON");
    if (!consent.hasUserConsented() && !consent.isConsentRequired())
        fail("consent not required without an acceptance");

    consent.saveConsent();
    const ConsentManager again(folder);
    if (again.hasUserConsented() != consent.hasUserConsented() ||
        again.isConsentRequired() != consent.isConsentRequired())
        fail("the record written gives other answers when read back");

    consent.recordConsent();
    const ConsentManager accepted(folder);
    if (consent.isConsentRequired() || accepted.isConsentRequired() || !accepted.hasUserConsented())
        fail("an acceptance that does not count");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::setTraceSink([](const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture* fixture = new Fixture;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<platform::JsonValue> json = parsed(bytes);
    checkAlerts(*fixture, bytes, json);
    checkConsent(fixture->folder.path(), bytes, json);
    return 0;
}
