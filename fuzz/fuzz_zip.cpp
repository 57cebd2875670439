// The zip reader over arbitrary bytes: list the entries and read every one. Whatever the
// input, the only acceptable failure is ZipError.
#include "platform/Zip.h"

#include <cstddef>
#include <cstdint>

using platform::Zip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        // Small limits keep a fuzzed size claim from costing the fuzzer its memory.
        const Zip zip(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                      {.maxEntrySize = 1 << 20, .maxTotalSize = 4 << 20});
        for (qsizetype i = 0; i < zip.entries().size(); ++i) {
            (void)Zip::safeRelativePath(zip.entries()[i].name);
            try {
                const QByteArray bytes = zip.read(i);
                if (bytes.size() != zip.entries()[i].size)
                    __builtin_trap(); // read() must never return other than the declared size
            } catch (const platform::ZipError&) {
            }
        }
    } catch (const platform::ZipError&) {
    }
    return 0;
}
