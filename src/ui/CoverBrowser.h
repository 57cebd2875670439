#pragma once

#include "kit/files/FileReference.h"
#include "kit/layout/LayoutGroup.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace kit {
class BitmapData;
class Button;
class Label;
} // namespace kit

namespace tesmora {

class BorderedThumbnail;
class ImageCropper;

// The cover chooser of the add/edit form. It shows the picture an entry already has
// (source: an absolute path or a web address) in a bordered preview, lets the user choose
// a picture file ("Images": png, jpg, jpeg, bmp), shows a chosen picture in a square
// cropper, lets the user drop it, and on save writes the chosen picture as two JPEG files
// named by one new identifier: "#assets/covers/<UID>.jpg" (the whole picture at most 600
// pixels high, quality 90) and "#assets/thumb/<UID>.jpg" (the chosen square at 150 x 150,
// quality 80).
//
// A chosen file is read and decoded off the main thread, once and no larger than the cover
// needs (at most COVER_MAX_HEIGHT high, and no wider than a JPEG holds); the cover's JPEG is
// made there too, so a save only cuts and encodes the small thumbnail and writes the two
// files. A file that gives no picture is dropped, the chooser keeps the picture it showed
// before, and a sentence under the picture area says why ("This picture could not be
// read: …") until the next choice.
// The preview of a stored picture shows the hourglass while it is read. Main thread only.
class CoverBrowser : public kit::LayoutGroup {
    Q_OBJECT
public:
    // The absolute paths of the two files cacheImage wrote.
    struct CachedPaths {
        QString cover;
        QString thumb;
    };

    inline static const QString TIP = QStringLiteral("Tip: Only use images that you have the right to use or store.");
    inline static const QString BROWSE_ICON = QStringLiteral("images/icoThumbZoom.png");
    inline static const QString REMOVE_ICON = QStringLiteral("images/icoBin.png");
    static constexpr int COVER_MAX_HEIGHT = 600;
    static constexpr int COVER_QUALITY = 90;
    static constexpr int THUMB_SIZE = 150;
    static constexpr int THUMB_QUALITY = 80;
    inline static const QString FAILURE_PREFIX = QStringLiteral("This picture could not be read: ");

    CoverBrowser();
    ~CoverBrowser() override;

    // A picture already stored for the entry; a new value is shown in the preview.
    const QString& source() const { return _source; }
    void set_source(const QString& value);
    // The bytes of the file the user chose here; null until one was chosen.
    const QByteArray& imageBytes() const { return _imageBytes; }
    bool hasImage() const;
    // A chosen file is still being decoded: what the cropper shows is not it (yet).
    // "change" is dispatched when the decode ends, whether the picture came or was dropped.
    bool isDecoding() const { return _decoding; }

    // Writes the chosen picture as cover and thumbnail and returns their paths; nothing
    // when no file was chosen (source plays no part). Both come from the picture the
    // cropper shows, never from a file chosen after it. Never leaves a partial result: both
    // pictures are made before any file is written, each file is written atomically, and
    // the cover is removed again when the thumbnail cannot be written. Throws
    // std::logic_error while the chosen picture has not been decoded, std::runtime_error
    // when the chosen bytes are not a picture, platform::IoError when a file cannot be
    // written.
    std::optional<CachedPaths> cacheImage();

    // Takes the bytes of a chosen picture file, as the file dialog's load does: they
    // become imageBytes and are decoded for the cropper. name (the file's name, no folder)
    // is what the sentence names when they give no picture.
    void loadImageBytes(const QByteArray& bytes, const QString& name = {});
    // Why the last chosen file gave no picture, as the sentence shown says it; empty while
    // there is nothing to say.
    const QString& failureText() const { return _failure; }

    ImageCropper* cropper() const { return _cropper; }
    BorderedThumbnail* alThumb() const { return _alThumb; }
    kit::Button* browseButton() const { return _btnBrowse; }
    kit::Button* removeButton() const { return _btnRemove; }
    kit::Label* failureLabel() const { return _lblFailure; }
    kit::FileReference& fileReference() { return _fr; }

    void onBrowseRequest(kit::Event& event);
    void onRemoveRequest(kit::Event& event);
    void onFileSelected(kit::Event& event);
    void onFileLoaded(kit::Event& event);
    void onFileLoadFailed(kit::Event& event);
    void onFileSelectCancelled(kit::Event& event);

    void dispose() override;

protected:
    void initialize() override;
    void update() override;

private:
    void onImageLoaded(quint64 decode, const kit::BitmapData& picture, const QByteArray& bytes,
                       const QByteArray& cover);
    void onImageFailed(quint64 decode, const QString& sentence);
    void showFailure(const QString& sentence);
    // The preview shows source, with the hourglass while it is read.
    void showPreview();
    kit::Button* makeIconButton(const QString& icon, void (CoverBrowser::*handler)(kit::Event&));

    QByteArray _imageBytes;
    // The bytes of the picture the cropper holds, so a chosen file that fails to decode
    // leaves imageBytes matching what is shown.
    QByteArray _shownBytes;
    // The cover file's bytes, made from the picture the cropper holds.
    QByteArray _shownCover;
    QString _source;
    ImageCropper* _cropper = nullptr;
    BorderedThumbnail* _alThumb = nullptr;
    kit::Button* _btnBrowse = nullptr;
    kit::Button* _btnRemove = nullptr;
    kit::Label* _lblFailure = nullptr;
    QString _failure;
    kit::FileReference _fr;
    // The newest decode; results of older ones (a replaced or removed choice) are dropped.
    quint64 _decode = 0;
    bool _decoding = false;
};

} // namespace tesmora
