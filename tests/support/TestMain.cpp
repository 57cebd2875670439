// The main of every test program: an offscreen QApplication and a private set of
// per-user folders, so that no test reads or writes the real user's data.
//
// A test program holds the tests of a whole layer; "--test-file=<path below tests/>" runs
// only those defined in that file, which is how ctest gives every file a process of its own.
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Takes "--test-file=PATH" out of the arguments and returns PATH ("" without one).
std::string takeTestFile(int& argc, char** argv)
{
    static constexpr char flag[] = "--test-file=";
    std::string file;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, sizeof flag - 1) == 0)
            file = argv[i] + sizeof flag - 1;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return file;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Narrows the run to the tests defined in file. A file that defines none is an error:
// a ctest entry that silently ran nothing would pass.
bool selectTestsOf(const std::string& file)
{
    std::string filter;
    const std::string ending = '/' + file;
    const auto* unit = ::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit->total_test_suite_count(); ++s) {
        const auto* suite = unit->GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const auto* info = suite->GetTestInfo(t);
            if (!endsWith(info->file(), ending))
                continue;
            if (!filter.empty())
                filter += ':';
            filter.append(info->test_suite_name()).append(".").append(info->name());
        }
    }
    if (filter.empty()) {
        fprintf(stderr, "No test is defined in %s\n", file.c_str());
        return false;
    }
    // The file's tests replace any --gtest_filter: to run a few of them, run the program
    // with --gtest_filter alone.
    GTEST_FLAG_SET(filter, filter);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const QString base = testing_support::processTempDir();
    auto setDir = [&](const char* name, const QString& sub) {
        const QString path = base + QLatin1Char('/') + sub;
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    };
    setDir("TESMORA_STORAGE_DIR", QStringLiteral("storage"));
    setDir("XDG_CONFIG_HOME", QStringLiteral("config"));
    setDir("XDG_CACHE_HOME", QStringLiteral("cache"));
    setDir("XDG_DATA_HOME", QStringLiteral("data"));
    qunsetenv("TEMP");
    qunsetenv("TMP");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    const std::string testFile = takeTestFile(argc, argv);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!testFile.empty() && !selectTestsOf(testFile))
        return 1;
    return RUN_ALL_TESTS();
}
