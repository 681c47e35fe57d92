#include "app/toolbuttons.h"

#include "app/accessibility.h"

#include <QIconEngine>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <mutex>

namespace rumika {

QString commandButtonName(Command command)
{
    return QStringLiteral("command%1").arg(static_cast<int>(command));
}

ToolButton::ToolButton(Command command, const QIcon &icon, const QString &toolTip, QWidget *parent)
    : QWidget(parent)
    , m_command(command)
    , m_icon(icon)
{
    installAccessibleInterfaces();
    // Tab reaches it, a click does not take the focus from the box being typed in.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(toolTip);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setObjectName(commandButtonName(command));
}

void ToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_icon.paint(&painter, rect().adjusted(4, 4, -4, -4));
    if (hasFocus()) {
        // The desktop's highlight, thick enough to be seen on the dark banner.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

void ToolButton::click()
{
    Q_EMIT clicked(m_command);
}

void ToolButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            click();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void ToolButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ToolButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ToolButton::mouseMoveEvent(QMouseEvent *)
{
    Q_EMIT hovered(m_command);
}

void ToolButton::enterEvent(QEnterEvent *)
{
    Q_EMIT hovered(m_command);
}

void ToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

HoverMask::HoverMask(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void HoverMask::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.fillRect(rect(), colour());
}

namespace {

// Every picture is drawn on a 48-unit grid in a light style: white strokes and
// soft colours on the dark banner.
void drawPicture(QPainter &p, Command command)
{
    const QColor paper(250, 250, 245);
    const QColor ink(60, 60, 60);
    const QColor accent(120, 200, 120);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 2);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    switch (command) {
    case Command::New: {
        QPainterPath page;
        page.moveTo(10, 4);
        page.lineTo(30, 4);
        page.lineTo(38, 12);
        page.lineTo(38, 44);
        page.lineTo(10, 44);
        page.closeSubpath();
        p.setBrush(paper);
        p.drawPath(page);
        p.setPen(QPen(accent, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(24, 18, 24, 34);
        p.drawLine(16, 26, 32, 26);
        break;
    }
    case Command::Open: {
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(4, 12, 40, 30);
        p.setBrush(QColor(250, 220, 120));
        QPolygonF front({{4, 42}, {10, 20}, {46, 20}, {40, 42}});
        p.drawPolygon(front);
        break;
    }
    case Command::Save: {
        p.setBrush(QColor(90, 130, 200));
        p.drawRoundedRect(6, 6, 36, 36, 3, 3);
        p.setBrush(paper);
        p.drawRect(13, 6, 22, 13);
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(12, 28, 24, 14);
        break;
    }
    case Command::Print: {
        p.setBrush(paper);
        p.drawRect(14, 4, 20, 14);
        p.setBrush(QColor(170, 170, 170));
        p.drawRoundedRect(4, 16, 40, 20, 3, 3);
        p.setBrush(paper);
        p.drawRect(12, 28, 24, 16);
        p.drawLine(16, 34, 32, 34);
        p.drawLine(16, 39, 28, 39);
        break;
    }
    case Command::Pictures: {
        p.setBrush(paper);
        p.drawRect(4, 8, 40, 32);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(110, 170, 230));
        p.drawRect(8, 12, 32, 24);
        p.setBrush(QColor(90, 170, 90));
        p.drawPolygon(QPolygonF({{8, 36}, {20, 20}, {30, 32}, {34, 27}, {40, 36}}));
        p.setBrush(QColor(255, 220, 80));
        p.drawEllipse(QPointF(33, 17), 3.5, 3.5);
        break;
    }
    case Command::Html: {
        p.setBrush(QColor(120, 180, 240));
        p.drawEllipse(QPointF(24, 24), 19, 19);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(24, 24), 8, 19);
        p.drawLine(5, 24, 43, 24);
        p.drawLine(9, 14, 39, 14);
        p.drawLine(9, 34, 39, 34);
        break;
    }
    case Command::HomePage: {
        p.setBrush(QColor(230, 120, 90));
        p.drawPolygon(QPolygonF({{4, 24}, {24, 6}, {44, 24}}));
        p.setBrush(paper);
        p.drawRect(10, 24, 28, 18);
        p.setBrush(QColor(150, 100, 60));
        p.drawRect(20, 30, 8, 12);
        break;
    }
    case Command::Manual: {
        p.setBrush(QColor(200, 90, 90));
        p.drawRoundedRect(8, 4, 32, 40, 3, 3);
        p.setBrush(paper);
        p.drawRect(12, 8, 24, 32);
        QFont f = p.font();
        f.setPixelSize(22);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(12, 8, 24, 32), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Command::ClosePanel: {
        p.setBrush(QColor(220, 220, 220));
        p.drawEllipse(QPointF(24, 24), 18, 18);
        p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(16, 16, 32, 32);
        p.drawLine(32, 16, 16, 32);
        break;
    }
    default:
        break;
    }
}

const char *themeName(Command command)
{
    switch (command) {
    case Command::New:
        return "document-new";
    case Command::Open:
        return "document-open";
    case Command::Save:
        return "document-save";
    case Command::Print:
        return "document-print";
    case Command::Pictures:
        return "folder-pictures";
    case Command::Html:
        return "text-html";
    case Command::HomePage:
        return "go-home";
    case Command::Manual:
        return "help-contents";
    case Command::ClosePanel:
        return "window-close";
    }
    return "";
}

// The pictures of every command, at each size drawn once; any thread may
// draw them (into QImages), the icons are made on the window's.
struct CommandPictures
{
    std::mutex mutex;
    std::map<std::pair<Command, int>, QImage> drawn;
};

CommandPictures &commandPictures()
{
    static CommandPictures pictures;
    return pictures;
}

// The sizes the pictures are drawn at: the button's, and twice that for a
// screen of more pixels. A paint takes the smallest that is large enough.
constexpr int SmallPicture = 48;
constexpr int LargePicture = 96;

int pictureSizeFor(QSizeF devicePixels)
{
    return devicePixels.width() > SmallPicture || devicePixels.height() > SmallPicture ? LargePicture
                                                                                       : SmallPicture;
}

QImage drawCommandPicture(Command command, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(size / 48.0, size / 48.0);
    drawPicture(painter, command);
    painter.end();
    return image;
}

// The command's picture at `size`: drawn now, unless drawn before.
QImage commandPicture(Command command, int size)
{
    CommandPictures &pictures = commandPictures();
    const std::lock_guard lock(pictures.mutex);
    QImage &image = pictures.drawn[{command, size}];
    if (image.isNull())
        image = drawCommandPicture(command, size);
    return image;
}

// A command's icon whose pictures are drawn when a paint first needs their
// size: most screens never need the large one. What it shows is a plain icon
// of the pictures drawn so far (which also makes the disabled look).
class CommandIconEngine : public QIconEngine
{
public:
    explicit CommandIconEngine(Command command)
        : m_command(command)
    {
    }
    QIconEngine *clone() const override { return new CommandIconEngine(m_command); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(SmallPicture, SmallPicture), QSize(LargePicture, LargePicture)};
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return iconFor(size).actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return iconFor(QSizeF(size) * scale).pixmap(size, scale, mode, state);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        iconFor(QSizeF(rect.size()) * scale).paint(painter, rect, Qt::AlignCenter, mode, state);
    }

private:
    const QIcon &iconFor(QSizeF devicePixels)
    {
        const int size = pictureSizeFor(devicePixels);
        if (!m_icon.availableSizes().contains(QSize(size, size)))
            m_icon.addPixmap(QPixmap::fromImage(commandPicture(m_command, size)));
        return m_icon;
    }

    Command m_command;
    QIcon m_icon;
};

} // namespace

void drawCommandPictures(qreal devicePixelRatio)
{
    const int size = pictureSizeFor(QSizeF(SmallPicture, SmallPicture) * devicePixelRatio);
    for (Command command : {Command::New, Command::Open, Command::Save, Command::Print, Command::Pictures,
                            Command::Html, Command::HomePage, Command::Manual, Command::ClosePanel})
        commandPicture(command, size);
}

QIcon commandIcon(Command command)
{
    const QIcon icon(new CommandIconEngine(command));
    // Only a theme the desktop names is asked. hicolor, the theme every
    // desktop falls back to, holds applications' icons and none of these:
    // looking through it for them and their shorter names would cost the
    // start milliseconds and find nothing.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        return icon;
    return QIcon::fromTheme(QString::fromLatin1(themeName(command)), icon);
}

} // namespace rumika
