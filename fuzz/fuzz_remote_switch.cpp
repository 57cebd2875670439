// The remote switch's answer on arbitrary bytes, read as the switch's fetch reads it and
// turned into the flag. The switch can turn the program off, so its reading is held
// against the documented table, written out here apart from the one under test:
//   true / false            on / off
//   a number                cut toward zero; on unless that is 0
//   a string                its leading decimal integer (blanks and a sign before it);
//                           on unless it is 0 or there is none
//   anything else, or no object, or no "kill"   off
#include "platform/Json.h"
#include "scripts/services/CheckKill.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using tesmora::CheckKill;
using platform::JsonValue;

namespace {

bool stringSaysOn(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool on = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        on = on || text[i] != u'0';
    return on;
}

bool expected(const JsonValue& answer)
{
    if (!answer.is_object() || !answer.contains("kill"))
        return false;
    const JsonValue& kill = answer["kill"];
    switch (kill.type()) {
    case JsonValue::value_t::boolean: return kill.get<bool>();
    case JsonValue::value_t::number_unsigned: return kill.get<std::uint64_t>() != 0;
    case JsonValue::value_t::number_integer: return kill.get<std::int64_t>() != 0;
    case JsonValue::value_t::number_float: return std::fabs(kill.get<double>()) >= 1.0;
    case JsonValue::value_t::string: return stringSaysOn(QString::fromStdString(kill.get<std::string>()));
    default: return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonValue answer;
    try {
        answer = platform::parseJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const platform::JsonError&) {
        return 0; // the fetch takes nothing
    }
    if (answer.is_null())
        return 0;
    const bool on = CheckKill::isKillAnswer(answer);
    if (on != expected(answer)) {
        std::fprintf(stderr, "fuzz_remote_switch: the switch reads %s for %s\n", on ? "on" : "off",
                     answer.dump(-1, ' ', false, JsonValue::error_handler_t::replace).c_str());
        std::abort();
    }
    return 0;
}
