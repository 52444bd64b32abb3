// own
#include "basesprite.h"
#include "boardhost.h"
// Qt
#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
// std
#include <cmath>

namespace {

// Decoded picture files by path.
QHash<QString, QImage> &pictureCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

// The last rendering of each decoded picture: sprites that show one file at one size (the
// five target fronts) share it.
QHash<qint64, QPixmap> &scaledCache()
{
    static QHash<qint64, QPixmap> cache;
    return cache;
}

} // namespace

int32_t RoundHalfEven(double value)
{
    // The default rounding mode rounds halves to even.
    return static_cast<int32_t>(std::nearbyint(value));
}

TPictureError::TPictureError(const std::string &fileName)
    : std::runtime_error("Не удалось загрузить картинку «" + fileName
                         + "». Проверьте, что папка images лежит рядом с программой и в ней есть этот файл.")
{
}

TSpriteImage::TSpriteImage(QWidget *AOwner, int32_t AX, int32_t AY, int32_t AW, int32_t AH, int32_t ACount,
                           const std::string &AFileName)
    : QWidget(AOwner)
    , FH(AH)
    , FSpriteCount(ACount)
    , FW(AW)
    , FX(AX)
    , FY(AY)
    , FBoard(AOwner)
{
    Q_ASSERT(AOwner);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    if (!AFileName.empty())
        LoadPicture(AFileName);
    UpdateScale();
    show();
}

void TSpriteImage::LoadPicture(const std::string &AFileName)
{
    const QString path = QStringLiteral("./images/") + QString::fromStdString(AFileName);
    auto &cache = pictureCache();
    auto it = cache.constFind(path);
    if (it == cache.constEnd()) {
        QImageReader reader(path);
        QImage image = reader.read();
        if (image.isNull())
            throw TPictureError(path.toStdString());
        it = cache.insert(path, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    m_picture = *it;
    m_fileName = AFileName;
    m_scaledValid = false;
    update();
}

void TSpriteImage::ClearPictureCache()
{
    pictureCache().clear();
    scaledCache().clear();
}

void TSpriteImage::UpdateScale()
{
    FKX = static_cast<double>(FBoard->width()) / BoardDesignWidth;
    FKY = static_cast<double>(FBoard->height()) / BoardDesignHeight;
    setGeometry(RoundHalfEven(FX * FKX), RoundHalfEven(FY * FKY), RoundHalfEven(FW * FKX) * FSpriteCount,
                RoundHalfEven(FH * FKY));
    // Rendered again at the next paint: hidden sprites cost nothing until they show.
    m_scaledValid = false;
    update();
}

void TSpriteImage::Move(int32_t AX, int32_t AY)
{
    FX = AX;
    FY = AY;
    UpdateScale();
}

void TSpriteImage::PictureChanged()
{
    m_scaledValid = false;
    update();
}

void TSpriteImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize target(qRound(width() * ratio), qRound(height() * ratio));
    if (!m_scaledValid || m_scaled.size() != target) {
        QPixmap &shared = scaledCache()[m_picture.cacheKey()];
        if (shared.size() != target)
            shared = QPixmap::fromImage(
                m_picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled = shared;
        m_scaled.setDevicePixelRatio(ratio);
        m_scaledValid = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_scaled);
}

void TSpriteImage::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    event->accept();
    if (BoardHost)
        BoardHost->DoNextTask();
}

void TSpriteImage::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    if (OnMouseMove)
        OnMouseMove();
}

void TSpriteImage::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter();
}
