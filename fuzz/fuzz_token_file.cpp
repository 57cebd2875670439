// The sign-in's token file on arbitrary bytes (a restore or another program may have put
// anything there), read with its decryption as a start-up does. Checks, besides the
// sanitizers' own:
// - reading never throws and never changes the file;
// - a refresh token comes back only from an object's text "refresh_token", and is what
//   the cipher makes of it; an object is kept as the record even when that fails;
// - every text the cipher accepts, encrypted again, decrypts to the same plain text.
#include "ScratchFolder.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/Trace.h"
#include "scripts/services/GoogleAuthSession.h"
#include "scripts/utils/Encryptions.h"

#include <cstdio>
#include <cstdlib>

using namespace tesmora;

namespace {

const QString kMachine = QStringLiteral("3f2a9c0d5e7b41a8b6c4d2e0f1a3b5c7");

[[noreturn]] void fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_token_file: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// The plain text, or null when the cipher refuses the value under the key.
QString decrypted(const QString& key, const QString& value)
{
    try {
        return Encryptions::decryptString(key, value);
    } catch (const platform::CryptoError&) {
        return {};
    }
}

void checkCipher(const QString& value)
{
    for (const QString& key : {kMachine, QStringLiteral("k")}) {
        const QString plain = decrypted(key, value);
        if (plain.isNull())
            continue;
        if (decrypted(key, Encryptions::encryptString(key, plain)) != plain)
            fail("a plain text does not survive its own encryption:", plain);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::setTraceSink([](const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzz_support::ScratchFolder folder;
    static const QString file = folder.file(QStringLiteral("user_tokens.json"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz_support::putFile(file, bytes);

    GoogleAuthSession session(kMachine, file);
    QString refresh;
    try {
        refresh = session.loadRefreshToken();
    } catch (const std::exception& e) {
        fail("reading the token file threw:", QString::fromUtf8(e.what()));
    }
    if (platform::readFile(file) != bytes)
        fail("reading the token file changed it");

    std::optional<platform::JsonValue> object;
    try {
        platform::JsonValue parsed = platform::parseJson(bytes);
        if (parsed.is_object())
            object = std::move(parsed);
    } catch (const platform::JsonError&) {
    }
    if (object.has_value() != session.userOAuthInfo.has_value() || (object && *object != *session.userOAuthInfo))
        fail("the record kept is not the file's object");
    QString expected;
    if (object) {
        const auto it = object->find("refresh_token");
        if (it != object->end() && it->is_string())
            expected = decrypted(kMachine, QString::fromStdString(it->get<std::string>()));
        for (const char* name : {"refresh_token", "userID", "userName", "userEmail"}) {
            const auto member = object->find(name);
            if (member != object->end() && member->is_string())
                checkCipher(QString::fromStdString(member->get<std::string>()));
        }
    }
    if (refresh != expected || session.refreshToken != expected)
        fail("the refresh token read is not the decrypted text of the file's member:", refresh);
    checkCipher(QString::fromUtf8(bytes));
    platform::forgetSecrets();
    return 0;
}
