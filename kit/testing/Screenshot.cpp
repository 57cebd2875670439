#include "kit/testing/Screenshot.h"

#include "kit/core/Stage.h"

#include <QDir>
#include <QPainter>

namespace kit::test {

QImage renderToImage(DisplayObject& object)
{
    if (Stage* stage = object.stage())
        stage->validateNow();
    QImage image(object.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    object.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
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
