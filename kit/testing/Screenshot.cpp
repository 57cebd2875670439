/*
 * Draws a display object into an image and can save that image as a PNG. saveScreenshot() picks
 * the folder, then relies on renderToImage(), which validates the stage, renders the widget and
 * applies the object's own opacity afterwards.
 */
#include "kit/testing/Screenshot.h"

#include "kit/core/Stage.h"
#include "kit/display/DisplayEffect.h"

#include <QDir>
#include <QPainter>

namespace kit::test {

QImage renderToImage(DisplayObject& object)
{
    // Validation must come before the image is made, because it may change the size read below.
    if (Stage* stage = object.stage())
        stage->validateNow();
    // An object of zero width or height would give a null image, which can be neither painted on
    // nor saved.
    QImage image(object.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Qt draws nothing for the rendered widget's own opacity effect: the object is drawn
    // whole and its alpha laid over the picture (its children's alphas draw as usual).
    auto* own = qobject_cast<DisplayEffect*>(object.graphicsEffect());
    // With filters present the effect stays enabled and no alpha is laid over the picture.
    const bool alphaOnly = own && own->filters().empty();
    if (alphaOnly)
        own->setEnabled(false);
    object.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (alphaOnly) {
        own->setEnabled(true);
        QPainter painter(&image);
        // DestinationIn keeps the picture's colours and multiplies them by the source's alpha; the
        // black itself never shows. An opacity of 0.5 gives alpha 128, about half.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(image.rect(), QColor(0, 0, 0, qRound(own->opacity() * 255)));
    }
    return image;
}

QString screenshotFolder()
{
    QString base = qEnvironmentVariable("TESMORA_BUILD_DIR");
    if (base.isEmpty())
        base = QDir::currentPath();
    const QString folder = base + QStringLiteral("/artefacts");
    QDir().mkpath(folder);
    return folder;
}

QString saveScreenshot(DisplayObject& object, const QString& name, const QString& folder)
{
    const QString dir = folder.isEmpty() ? screenshotFolder() : folder;
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return renderToImage(object).save(path, "PNG") ? path : QString();
}

} // namespace kit::test
