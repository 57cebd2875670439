// The cover chooser: choosing a file, the views it shows, and the two picture files a save
// writes (sizes, formats, one identifier per save, nothing partial when a step fails).
#include "ui/CoverBrowser.h"

#include "UiTest.h"
#include "kit/assets/Assets.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/display/Bitmap.h"
#include "kit/files/FileDialogs.h"
#include "kit/testing/Screenshot.h"
#include "platform/FileIO.h"
#include "platform/Storage.h"
#include "scripts/data/Constants.h"
#include "scripts/data/UIDUtil.h"
#include "scripts/utils/AppUtils.h"
#include "support/TestSupport.h"
#include "themes/AppTheme.h"
#include "ui/BorderedThumbnail.h"
#include "ui/ImageCropper.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <stdexcept>

using tesmora::CoverBrowser;
using testing_support::waitUntil;

namespace {

// A picture of our own in the given format: a dark ground with a light disc.
QByteArray pictureBytes(int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0x22, 0x2A, 0x3A));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xE0, 0xA5, 0x26));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), std::min(w, h) / 3.0, std::min(w, h) / 3.0);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

QString coverDir()
{
    return platform::storageDirectory() + tesmora::Constants::CACHE_PATH_COVER;
}

QString thumbDir()
{
    return platform::storageDirectory() + tesmora::Constants::CACHE_PATH_THUMB;
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

QSize jpegSize(const QString& path)
{
    const QByteArray bytes = platform::readFile(path);
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF")) << path.toStdString() << " is a JPEG";
    return QImage::fromData(bytes, "JPEG").size();
}

struct CoverBrowserTest : ui_test::WindowTest {
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        // The program's looks: the buttons show their faces in the screenshots.
        tesmora::AppTheme::initializeTheme();
    }
    void SetUp() override
    {
        WindowTest::SetUp();
        QDir(coverDir()).removeRecursively();
        QDir(thumbDir()).removeRecursively();
    }
    void TearDown() override
    {
        kit::FileDialogs::setProvider({});
        WindowTest::TearDown();
    }
    CoverBrowser* add()
    {
        auto* browser = new CoverBrowser;
        browser->setPosition(10, 10);
        browser->set_width(440);
        stage->addChild(browser);
        stage->validateNow();
        return browser;
    }
    // Chooses bytes as the file dialog's load would, and waits for the cropper to show the
    // picture of that size.
    static void choose(CoverBrowser& b, const QByteArray& bytes, QSize size)
    {
        b.loadImageBytes(bytes);
        ASSERT_TRUE(waitUntil([&] {
            const tesmora::ImageCropper* c = b.cropper();
            return c->hasImage() && QSize(c->bitmap()->bitmapData().width(), c->bitmap()->bitmapData().height()) == size;
        }));
        b.stage()->validateNow();
    }
};

} // namespace

TEST_F(CoverBrowserTest, PictureSizesThroughTheWholeChain)
{
    struct Case {
        const char* why;
        int w, h;
        const char* format;
        QSize cover;
    };
    const Case cases[] = {
        {"tall: limited to 600 high", 800, 1200, "PNG", {400, 600}},
        {"wide and flat: unchanged", 1000, 500, "JPEG", {1000, 500}},
        {"BMP stored as JPEG", 300, 200, "BMP", {300, 200}},
        {"square", 700, 700, "PNG", {600, 600}},
        {"wider than a JPEG can be: scaled to the widest it can", 70000, 40, "PNG", {65500, 37}},
    };
    CoverBrowser* browser = add();
    QStringList names;
    for (const Case& k : cases) {
        // The cropper holds the picture at the cover's size: nothing larger is decoded.
        const QByteArray chosen = pictureBytes(k.w, k.h, k.format);
        choose(*browser, chosen, k.cover);
        const auto paths = browser->cacheImage();
        ASSERT_TRUE(paths) << k.why;
        EXPECT_EQ(jpegSize(paths->cover), k.cover) << k.why;
        // Made from the picture decoded for the cropper, the cover is what the picture
        // resizer makes of the chosen file, byte for byte.
        EXPECT_EQ(platform::readFile(paths->cover), tesmora::AppUtils::resizedImageByBytes(chosen, 600)) << k.why;
        EXPECT_EQ(jpegSize(paths->thumb), QSize(150, 150)) << k.why;

        // One identifier names both files; absolute paths in the storage folder.
        const QFileInfo cover(paths->cover);
        const QFileInfo thumb(paths->thumb);
        EXPECT_EQ(cover.fileName(), thumb.fileName()) << k.why;
        EXPECT_TRUE(cover.isAbsolute());
        EXPECT_EQ(cover.absolutePath(), QFileInfo(coverDir()).absoluteFilePath());
        EXPECT_EQ(thumb.absolutePath(), QFileInfo(thumbDir()).absoluteFilePath());
        EXPECT_TRUE(cover.fileName().endsWith(".jpg"));
        EXPECT_TRUE(tesmora::UIDUtil::isUID(cover.completeBaseName())) << cover.fileName().toStdString();
        names << cover.fileName();
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 5) << "every save has its own identifier";
    EXPECT_EQ(filesIn(coverDir()).size(), 5) << "no temporary files left";
    EXPECT_EQ(filesIn(thumbDir()).size(), 5);
}

// A photo of 36 MP (6000 x 6000, as a phone takes) is decoded at the cover's size, well
// inside Qt's allocation limit that refuses it at full size, and saved like any other.
TEST_F(CoverBrowserTest, ALargePhotoIsSavedAsCoverAndThumbnail)
{
    CoverBrowser* browser = add();
    choose(*browser, pictureBytes(6000, 6000, "JPEG"), QSize(600, 600));
    EXPECT_TRUE(browser->failureText().isEmpty());
    const auto paths = browser->cacheImage();
    ASSERT_TRUE(paths);
    EXPECT_EQ(jpegSize(paths->cover), QSize(600, 600));
    EXPECT_EQ(jpegSize(paths->thumb), QSize(150, 150));
    // The disc of the picture is in the middle of the thumbnail, the ground at its corner.
    const QImage thumb(paths->thumb);
    EXPECT_GT(qRed(thumb.pixel(75, 75)), 0xC0) << "the disc";
    EXPECT_LT(qRed(thumb.pixel(2, 2)), 0x50) << "the ground";
}

// A chosen file that gives no picture is named in a sentence beside the picture area, the
// picture shown before stays, and the next good choice (or removing) takes the sentence away.
TEST_F(CoverBrowserTest, AFileThatGivesNoPictureIsSaidByName)
{
    CoverBrowser* browser = add();
    choose(*browser, pictureBytes(400, 300, "PNG"), QSize(400, 300));
    const QByteArray photo = pictureBytes(800, 600, "JPEG");
    struct Case {
        QByteArray bytes;
        QString name;
        QString sentence;
    } cases[] = {
        {photo.left(photo.size() / 2), QStringLiteral("scan-1.jpg"),
         QStringLiteral("This picture could not be read: scan-1.jpg is damaged or incomplete. Choose another file.")},
        {QByteArray("plain words"), QStringLiteral("notes.png"),
         QStringLiteral("This picture could not be read: notes.png is not a PNG, JPEG, BMP or GIF picture. "
                        "Choose another file.")},
    };
    for (const Case& k : cases) {
        bool changed = false;
        const auto listener = browser->addEventListener(kit::Event::CHANGE, [&](kit::Event&) { changed = true; });
        browser->loadImageBytes(k.bytes, k.name);
        ASSERT_TRUE(waitUntil([&] { return changed; }));
        browser->removeEventListener(listener);
        stage->validateNow();
        EXPECT_EQ(browser->failureText(), k.sentence);
        EXPECT_TRUE(browser->failureLabel()->visible());
        EXPECT_EQ(browser->failureLabel()->text(), k.sentence);
        EXPECT_TRUE(browser->cropper()->hasImage()) << "the picture chosen before stays";
        EXPECT_EQ(browser->imageBytes().size(), pictureBytes(400, 300, "PNG").size());
    }
    choose(*browser, pictureBytes(200, 100, "PNG"), QSize(200, 100));
    EXPECT_TRUE(browser->failureText().isEmpty());
    EXPECT_FALSE(browser->failureLabel()->visible());
}

TEST_F(CoverBrowserTest, TheThumbnailIsTheChosenSquare)
{
    // A wide picture: left third red, the rest blue. The initial crop area is centred, so
    // its thumbnail is blue; moved to the left edge, it shows red on its left.
    QImage image(900, 300, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 0xDD));
    QPainter(&image).fillRect(0, 0, 300, 300, QColor(0xDD, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    CoverBrowser* browser = add();
    choose(*browser, bytes, QSize(900, 300));
    auto paths = browser->cacheImage();
    ASSERT_TRUE(paths);
    QImage thumb(paths->thumb);
    EXPECT_TRUE(ui_test::near(thumb.pixelColor(10, 75), QColor(0, 0, 0xDD), 40));

    tesmora::ImageCropper* cropper = browser->cropper();
    const QPoint inside = stagePoint(*cropper, cropper->cropRect().x + 10, cropper->cropRect().y + 10);
    press(inside);
    moveTo(inside - QPoint(60, 0));
    moveTo(inside - QPoint(200, 0));
    release(inside - QPoint(200, 0));
    paths = browser->cacheImage();
    ASSERT_TRUE(paths);
    thumb = QImage(paths->thumb);
    EXPECT_TRUE(ui_test::near(thumb.pixelColor(10, 75), QColor(0xDD, 0, 0), 40));
}

TEST_F(CoverBrowserTest, NothingChosenWritesNothingWhateverSourceHolds)
{
    CoverBrowser* browser = add();
    browser->set_source(QStringLiteral("https://img.example.invalid/cover.jpg"));
    EXPECT_FALSE(browser->cacheImage());
    EXPECT_TRUE(filesIn(coverDir()).isEmpty());
    EXPECT_TRUE(filesIn(thumbDir()).isEmpty());
}

TEST_F(CoverBrowserTest, ASaveNeverLeavesAPartialResult)
{
    CoverBrowser* browser = add();

    // Chosen, but not decoded yet: refused before any file exists.
    browser->loadImageBytes(pictureBytes(400, 300, "PNG"));
    EXPECT_THROW(browser->cacheImage(), std::logic_error);
    EXPECT_FALSE(QFileInfo::exists(coverDir()) && !filesIn(coverDir()).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return browser->hasImage(); }));

    // A second file that is no picture, saved before its decode reports: the cropper still
    // holds the first picture, but what was chosen last is not decoded, so neither picture
    // may be made yet (the cover would not match the crop). Nothing is written.
    browser->loadImageBytes(QByteArray("these bytes are no picture"));
    EXPECT_TRUE(browser->isDecoding());
    EXPECT_THROW(browser->cacheImage(), std::logic_error);
    EXPECT_TRUE(filesIn(coverDir()).isEmpty());
    EXPECT_TRUE(filesIn(thumbDir()).isEmpty());
    // Once the decode fails, the chooser is back at the picture it shows.
    ASSERT_TRUE(waitUntil([&] { return browser->imageBytes() != QByteArray("these bytes are no picture"); }));
    EXPECT_TRUE(browser->hasImage());
    EXPECT_FALSE(browser->imageBytes().isEmpty());
}

TEST_F(CoverBrowserTest, ACoverWhoseThumbnailCannotBeWrittenIsTakenAwayAgain)
{
    // A file stands where the thumbnail folder should be (unlike a read-only folder, this
    // fails for root too).
    QDir().mkpath(QFileInfo(thumbDir()).absolutePath());
    platform::writeFileAtomic(thumbDir(), "not a folder");
    CoverBrowser* browser = add();
    choose(*browser, pictureBytes(400, 300, "PNG"), QSize(400, 300));
    EXPECT_THROW(browser->cacheImage(), platform::IoError);
    EXPECT_TRUE(filesIn(coverDir()).isEmpty()) << filesIn(coverDir()).join(",").toStdString();
    QFile::remove(thumbDir());
}

TEST_F(CoverBrowserTest, BrowsingChoosesAFileThroughTheImagesFilter)
{
    const QString dir = testing_support::makeTempDir(QStringLiteral("chosen"));
    const QString file = dir + QStringLiteral("/front cover.bmp");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pictureBytes(640, 480, "BMP"));
    }
    std::vector<kit::FileDialogRequest> asked;
    std::optional<QString> answer = file;
    kit::FileDialogs::setProvider([&](const kit::FileDialogRequest& r, kit::FileDialogs::Answer a) {
        asked.push_back(r);
        a(answer);
    });

    CoverBrowser* browser = add();
    browser->set_source(QStringLiteral("/stored/cover.jpg"));
    stage->validateNow();
    EXPECT_TRUE(browser->alThumb()->visible());
    EXPECT_FALSE(browser->cropper()->visible());

    // A cancelled dialog changes nothing.
    answer.reset();
    click(stagePoint(*browser->browseButton(), 5, 5));
    ASSERT_TRUE(waitUntil([&] { return !asked.empty(); }));
    ASSERT_TRUE(testing_support::waitForBackgroundWork()); // the answer and whatever it set off
    EXPECT_TRUE(browser->imageBytes().isNull());

    answer = file;
    click(stagePoint(*browser->browseButton(), 5, 5));
    ASSERT_TRUE(waitUntil([&] { return browser->hasImage(); }));
    stage->validateNow();
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_EQ(asked[1].filters.size(), 1u);
    EXPECT_EQ(asked[1].filters[0].description, QStringLiteral("Images"));
    EXPECT_EQ(asked[1].filters[0].extension, QStringLiteral("*.png;*.jpg;*.jpeg;*.bmp"));
    EXPECT_EQ(browser->imageBytes(), platform::readFile(file));
    EXPECT_TRUE(browser->cropper()->visible()) << "a chosen picture switches to the cropper";
    EXPECT_TRUE(browser->cropper()->includeInLayout());
    EXPECT_FALSE(browser->alThumb()->visible());
    EXPECT_EQ(browser->source(), QStringLiteral("/stored/cover.jpg")) << "source keeps its value";
    EXPECT_TRUE(browser->cropper()->croppingAvailable());
    kit::test::saveScreenshot(*browser, QStringLiteral("cover-browser-cropper"));

    // The bin drops both; the visible view stays, empty.
    click(stagePoint(*browser->removeButton(), 5, 5));
    stage->validateNow();
    EXPECT_TRUE(browser->imageBytes().isNull());
    EXPECT_TRUE(browser->source().isNull());
    EXPECT_FALSE(browser->hasImage());
    EXPECT_TRUE(browser->cropper()->visible());
    EXPECT_TRUE(browser->alThumb()->source().isEmpty());
    EXPECT_FALSE(browser->cacheImage());
}

TEST_F(CoverBrowserTest, SourceShowsAStoredPictureAndIgnoresTheValueItHolds)
{
    // A stored thumbnail under the storage folder, whose path holds "#".
    QDir().mkpath(thumbDir());
    const QString stored = thumbDir() + QStringLiteral("/stored.jpg");
    platform::writeFileAtomic(stored, pictureBytes(150, 150, "JPEG"));
    ASSERT_TRUE(stored.contains('#'));

    CoverBrowser* browser = add();
    EXPECT_TRUE(browser->cropper()->visible()) << "empty: the empty cropper";
    EXPECT_FALSE(browser->alThumb()->visible());
    kit::test::saveScreenshot(*browser, QStringLiteral("cover-browser-empty"));
    browser->set_source(stored);
    EXPECT_TRUE(browser->isInvalid(kit::InvalidationFlag::DATA));
    stage->validateNow();
    EXPECT_TRUE(browser->alThumb()->visible());
    EXPECT_TRUE(browser->alThumb()->includeInLayout());
    EXPECT_FALSE(browser->cropper()->visible());
    ASSERT_TRUE(waitUntil(
        [&] { return browser->alThumb()->loadState() == tesmora::BorderedThumbnail::STATE_LOADED; }));
    EXPECT_EQ(browser->alThumb()->width(), 300);

    browser->set_source(stored);
    EXPECT_FALSE(browser->isInvalid(kit::InvalidationFlag::DATA)) << "the same value does nothing";
    kit::test::saveScreenshot(*browser, QStringLiteral("cover-browser-stored"));

    // A picture much smaller than the view.
    const QString small = thumbDir() + QStringLiteral("/small.jpg");
    platform::writeFileAtomic(small, pictureBytes(80, 50, "JPEG"));
    browser->set_source(small);
    stage->validateNow();
    ASSERT_TRUE(waitUntil(
        [&] { return browser->alThumb()->loadState() == tesmora::BorderedThumbnail::STATE_LOADED; }));
    stage->validateNow();
    kit::test::saveScreenshot(*browser, QStringLiteral("cover-browser-small-picture"));
}
