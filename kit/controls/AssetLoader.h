#pragma once

#include "kit/bitmap/BitmapData.h"
#include "kit/core/Control.h"
#include "kit/net/URLRequestHeader.h"

#include <memory>
#include <vector>

namespace kit {

class Bitmap;
class URLLoader;

// Shows one picture named by a text: an asset id ("images/icoBin.png"), an absolute local
// path (where "#" and "?" are parts of the file name) or an http(s) address fetched
// through the kit's URL loader, over https only (see ImageSource: any other address fails
// without a request). Local files are read and decoded off the main thread. A loader with
// both sides set, or with none set and held by maxWidth and maxHeight, decodes a larger
// picture at the size it shows it on the screen.
//
// Events: "complete" once the picture is shown (synchronously, during set_source, for an
// asset at hand), "ioError" when it cannot be read, fetched or decoded, "securityError"
// when a server's certificate did not verify. Errors always come later, never during
// set_source. A load that a newer source superseded reports nothing.
//
// Size: without an explicit size the loader measures the picture's pixel size, shrunk in
// proportion to stay within maxWidth and maxHeight; with one side set the other follows
// the picture's proportions. The picture is scaled to fit the loader's size, keeping its
// proportions, and centred (unless scaleContent is off).
class AssetLoader : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("AssetLoader");

    // onComplete, when given, listens for "complete" before the source is set.
    explicit AssetLoader(const QString& source = {}, Listener onComplete = {});
    ~AssetLoader() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    const QString& source() const { return _source; }
    // The same source again does nothing; an empty one takes the picture away.
    void set_source(const QString& value);
    // The picture on show (a Bitmap child), null while there is none.
    DisplayObject* content() const;
    // The pixel size of the picture on show; 0 while there is none.
    double originalSourceWidth() const;
    double originalSourceHeight() const;

    // Extra headers sent with every later remote load (a User-Agent, say); none by default.
    const std::vector<URLRequestHeader>& requestHeaders() const { return _requestHeaders; }
    void set_requestHeaders(std::vector<URLRequestHeader> headers) { _requestHeaders = std::move(headers); }

    bool smoothing() const { return _smoothing; }
    void set_smoothing(bool value);
    // Off: the picture keeps its pixel size at the top left, whatever the loader's size.
    bool scaleContent() const { return _scaleContent; }
    void set_scaleContent(bool value);

    // Shows a picture of the caller's own making in place of the loaded one, measured and
    // laid out as a loaded picture is. Leaves source alone and dispatches nothing; a load
    // still running is dropped.
    void showBitmap(const BitmapData& bitmap);
    // Takes the picture off (source unchanged); a load still running is dropped.
    void clearContent();

    void dispose() override;

protected:
    void update() override;

private:
    void startLoad();
    void loadRemote();
    DecodeSize decodeSize() const;
    void loaded(quint64 load, const BitmapData& bitmap);
    void display(const BitmapData& bitmap);
    void removeContent();
    void failLater(quint64 load, const QString& type, const QString& message);
    void layoutContent();

    QString _source;
    Bitmap* _content = nullptr;
    std::unique_ptr<URLLoader> _urlLoader;
    std::vector<URLRequestHeader> _requestHeaders;
    quint64 _load = 0; // the running load; results of any other are stale
    bool _smoothing = true;
    bool _scaleContent = true;
};

} // namespace kit
