#include "kit/store/SharedObject.h"
#include "platform/FileIO.h"
#include "platform/Trace.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

using namespace kit;

namespace {

QStringList traced;
void collect(const QString& line)
{
    traced << line;
}

QStringList asideFiles(const QString& name, const QString& what = QStringLiteral("unreadable"))
{
    return QDir(SharedObject::directory()).entryList({name + ".json." + what + "-*"}, QDir::Files | QDir::System);
}

} // namespace

TEST(SharedObject, RoundTripAcrossARestart)
{
    {
        auto store = SharedObject::getLocal("FormRecords");
        EXPECT_EQ(store->size(), 0);
        store->data()["countries"] = {"Ísland", "Japan "};
        store->data()["artists"] = SharedObject::Json::array();
        EXPECT_EQ(SharedObject::getLocal("FormRecords"), store) << "one object per name while held";
        EXPECT_GT(store->size(), 0);
        store->flush();
        store->data()["unsaved"] = true;
    }
    // Nobody holds it any more: the next getLocal reads the file, as a new run would.
    auto reread = SharedObject::getLocal("FormRecords");
    EXPECT_EQ(reread->data().dump(), R"({"countries":["Ísland","Japan "],"artists":[]})")
        << "members keep their order; what was not flushed is gone";
    EXPECT_EQ(reread->filePath(), SharedObject::directory() + "FormRecords.json");

    reread->clear();
    EXPECT_EQ(reread->size(), 0);
    EXPECT_FALSE(QFile::exists(reread->filePath()));
}

TEST(SharedObject, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty)
{
    platform::setTraceSink(&collect);
    struct Case {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"Broken", "{\"dnsAlphaMessage\": tr"}, // cut short by a crash of an older writer
        {"Listy", "[1, 2, 3]"},                 // JSON, but not an object
        {"Empty", ""},
    };
    for (const Case& c : cases) {
        const QString path = SharedObject::directory() + c.name + ".json";
        platform::writeFileAtomic(path, c.content);
        auto store = SharedObject::getLocal(c.name);
        EXPECT_TRUE(store->data().is_object() && store->data().empty()) << c.name;
        const QStringList aside = asideFiles(c.name);
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_EQ(platform::readFile(SharedObject::directory() + aside.first()), c.content) << "the bytes are kept";
        store->data()["dnsAlphaMessage"] = true;
        store->flush();
        EXPECT_EQ(platform::readFile(path), QByteArray(R"({"dnsAlphaMessage":true})"));
    }
    platform::setTraceSink(nullptr);
    EXPECT_EQ(traced.filter("kept aside").size(), 3);
}

// Neither a file over the bound nor a FIFO is read: both are kept aside at once and the
// store starts empty (a FIFO read whole would wait for a writer for ever).
TEST(SharedObject, AFileOverItsBoundOrNotAFileIsKeptAsideUnread)
{
    const QString huge = SharedObject::directory() + "Huge.json";
    testing_support::makeSparseFile(huge, SharedObject::MAX_FILE_BYTES + 1);
    const QString fifo = SharedObject::directory() + "Piped.json";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const auto& [name, what] : {std::pair{"Huge", "too-large"}, std::pair{"Piped", "unreadable"}}) {
        auto store = SharedObject::getLocal(name);
        EXPECT_TRUE(store->data().is_object() && store->data().empty()) << name;
        EXPECT_EQ(asideFiles(name, QString::fromLatin1(what)).size(), 1) << name << ": kept aside as " << what;
    }
    EXPECT_FALSE(QFile::exists(huge));
    EXPECT_FALSE(QFileInfo::exists(fifo));
}

// What a store writes, it reads back: a store as large as a file may be is written and
// read whole by the next run; one byte more is not written, and the file keeps what it held.
TEST(SharedObject, WritesNothingItWouldNotReadBack)
{
    const qint64 frame = QByteArray(R"({"text":""})").size();
    const auto text = [&](qint64 size) { return std::string(std::size_t(size - frame), 'x'); };
    auto store = SharedObject::getLocal("Full");
    store->data()["text"] = text(SharedObject::MAX_FILE_BYTES);
    ASSERT_EQ(store->size(), SharedObject::MAX_FILE_BYTES);
    store->flush();
    store.reset(); // nobody holds it: read again as a new run would
    store = SharedObject::getLocal("Full");
    EXPECT_TRUE(store->data()["text"] == text(SharedObject::MAX_FILE_BYTES)) << "read back whole at the bound";
    EXPECT_TRUE(asideFiles("Full", QStringLiteral("*")).isEmpty());

    const QByteArray before = platform::readFile(store->filePath());
    store->data()["text"] = text(SharedObject::MAX_FILE_BYTES + 1);
    EXPECT_THROW(store->flush(), SharedObject::TooLarge);
    EXPECT_TRUE(platform::readFile(store->filePath()) == before) << "the file keeps what it held";
}

TEST(SharedObject, NamesCannotReachOutsideTheStoreFolder)
{
    for (const char* name : {"", "../Config", "a/b", "a\\b", ".hidden", "Config\n", "with space", "#data"})
        EXPECT_THROW(SharedObject::getLocal(name), std::invalid_argument) << name;
    EXPECT_NO_THROW(SharedObject::getLocal("Config.v2_old-1"));
    EXPECT_THROW(SharedObject::getLocal(QString(101, 'a')), std::invalid_argument);
}
