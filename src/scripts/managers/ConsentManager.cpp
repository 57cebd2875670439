/*
 * Decides whether the user must be asked for consent, from a JSON record held in memory and
 * mirrored in a file. The constructor makes the folder and then loads the record, so the later
 * calls work on memory and touch the file only to write or delete it. recordConsent() builds a new
 * record and hands it to saveConsent(); revokeConsent() drops both copies. Doubtful content leads
 * to asking again, not to an error.
 */
#include "scripts/managers/ConsentManager.h"

#include "scripts/data/Constants.h"

#include "platform/DateText.h"
#include "platform/FileIO.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace tesmora {
namespace {

// A function-local static is built on first use, so setClock() does not depend on the
// initialization order of other files.
std::function<QDateTime()>& clock()
{
    static std::function<QDateTime()> fn;
    return fn;
}

// Adds a slash only where one is missing and turns backslashes into slashes: "C:\data" and
// "consent.json" give "C:/data/consent.json". An empty folder gives the bare name, a relative
// path.
QString joinPath(const QString& folder, const QString& name)
{
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    path += name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// The text a value converts to: numbers in their shortest form ("1" for 1.0), so only
// the string "1.0" matches the policy version.
QString asText(const platform::JsonValue& value)
{
    if (value.is_string())
        return platform::toQString(value);
    if (value.is_number_integer())
        return QString::number(value.get<long long>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bound keeps the cast within the range of long long.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e15)
            return QString::number(static_cast<long long>(d));
        return QString::number(d, 'g', 17);
    }
    // Booleans, null, objects and arrays become a null string, which never equals the policy
    // version, so the user is asked again.
    return {};
}

} // namespace

void ConsentManager::setClock(std::function<QDateTime()> fn)
{
    clock() = std::move(fn);
}

ConsentManager::ConsentManager(const QString& storageDir)
    : _storageDir(storageDir), _consentPath(joinPath(storageDir, CONSENT_FILE))
{
    ensureDirectory();
    loadConsent();
}

void ConsentManager::ensureDirectory()
{
    if (QFileInfo(_storageDir).isDir())
        return;
    // A plain file with the folder's name also gets here, and mkpath fails on it.
    if (!QDir().mkpath(_storageDir))
        throw platform::IoError(QStringLiteral("Could not create the folder ") + _storageDir);
}

void ConsentManager::loadConsent()
{
    // Cleared first, so an early return leaves no older record in force.
    consentData.reset();
    if (!QFileInfo::exists(_consentPath))
        return;
    try {
        consentData = platform::parseJson(platform::readBoundedFile(_consentPath, MAX_FILE_BYTES));
    } catch (const platform::FileTooLarge& e) {
        // No record is this large: keep it out of the way of the next one.
        platform::trace(QStringLiteral("The consent file cannot be read: ") + e.message());
        // Moving the file can fail as well; that is only traced, and loading still ends with no
        // record.
        try {
            platform::trace(QStringLiteral("The consent file was kept as ") +
                            platform::keepAside(_consentPath, QStringLiteral("unreadable")));
        } catch (const platform::IoError& moveError) {
            platform::trace(moveError.message());
        }
    } catch (const std::exception&) {
        // Unreadable or not JSON: no valid record, so the user is asked again.
        consentData.reset();
    }
}

bool ConsentManager::acceptedIsTrue(const platform::JsonValue& record)
{
    if (!record.is_object())
        return false;
    const auto it = record.find("accepted");
    if (it == record.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number_integer())
        return it->get<long long>() != 0;
    // Cut toward zero: 0.5 and -0.9 count as not accepted, 1.5 as accepted.
    if (it->is_number_float())
        return std::trunc(it->get<double>()) != 0;
    // Text does not count as acceptance, not even "true" in quotes.
    return false;
}

bool ConsentManager::isConsentRequired() const
{
    if (!consentData)
        return true;
    if (!acceptedIsTrue(*consentData))
        return true;
    // acceptedIsTrue() lets only objects through, so a lookup by member name is valid here.
    const auto it = consentData->find("policyVersion");
    if (it == consentData->end() || it->is_null())
        return true;
    return asText(*it) != CURRENT_POLICY_VERSION;
}

bool ConsentManager::hasUserConsented() const
{
    return consentData && acceptedIsTrue(*consentData);
}

QString ConsentManager::getAppVersion()
{
    const auto it = Constants::APPLICATION_META.constFind(QStringLiteral("version"));
    // No metadata at all gives "unknown"; metadata without a version gives a null string, which
    // recordConsent() stores as JSON null.
    if (Constants::APPLICATION_META.isEmpty())
        return QStringLiteral("unknown");
    return it == Constants::APPLICATION_META.constEnd() ? QString() : *it;
}

void ConsentManager::recordConsent()
{
    const QDateTime now = clock() ? clock()() : QDateTime::currentDateTime();
    platform::JsonValue record = platform::JsonValue::object();
    record["accepted"] = true;
    record["acceptedAt"] = platform::toJson(platform::formatDateText(now));
    record["policyVersion"] = platform::toJson(CURRENT_POLICY_VERSION);
    const QString version = getAppVersion();
    record["appVersion"] = version.isNull() ? platform::JsonValue() : platform::toJson(version);
    // Must come before saveConsent(), which writes whatever consentData holds.
    consentData = std::move(record);
    saveConsent();
}

void ConsentManager::saveConsent()
{
    try {
        // Without a record this writes a JSON null, which is not an object and so counts as no
        // consent when loaded.
        platform::writeFileAtomic(_consentPath,
                                  platform::writeJson(consentData.value_or(platform::JsonValue()),
                                                      platform::JsonIndent::Tab));
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("Failed to write consent file: ") + QString::fromUtf8(e.what()));
    }
}

void ConsentManager::revokeConsent()
{
    // Memory is cleared before the file, so consent is withdrawn for this run even if the deletion
    // throws. A file that is already gone is no failure.
    consentData.reset();
    if (QFileInfo::exists(_consentPath) && !QFile::remove(_consentPath))
        throw platform::IoError(QStringLiteral("Could not delete ") + _consentPath);
}

} // namespace tesmora
