/*
 * Implements the objects embedded in the rich text control: pictures and files that each take one
 * object character, draw themselves and offer the Open and Save as verbs. DoVerb sends Open
 * through MayOpen and the object's FileName, which writes the content into the object's own
 * temporary folder; Close removes that folder. Save as asks a chooser (tests can replace it) for a
 * target and writes Content there. Stored content comes back through CreateRichEditObject, which
 * picks the class by its stored name; pictures draw on a shared TPictureBudget and stay undecoded
 * when it runs short. TRxObjectPainter looks each object up by the id in the character format and
 * leaves sizing and drawing to it.
 */
#include "richtext/RxObjects.h"

#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "richtext/RxQtFormat.h"
#include "richtext/RxRichEd.h"
#include "toolkit/StandardIcons.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace RxObjectFiles {
namespace {

// A function-local static, built on first use; an empty chooser means the standard save dialog.
Chooser& chooser()
{
    static Chooser c;
    return c;
}

} // namespace

// Passing an empty Chooser brings back the file dialog.
Chooser SetSaveChooser(Chooser c)
{
    Chooser previous = std::move(chooser());
    chooser() = std::move(c);
    return previous;
}

// An empty result means the user cancelled, with either the installed chooser or the dialog.
QString Choose(QWidget* parent, const QString& caption, const QString& suggested)
{
    if (chooser())
        return chooser()(parent, caption, suggested);
    return QFileDialog::getSaveFileName(parent, caption, suggested);
}

// The name decides first and the content second: "report.pdf" maps to application/pdf, a document,
// but if its bytes are recognised as an executable the answer is still false.
bool OpensWithoutAsking(const QString& name, const QByteArray& content)
{
    const QMimeDatabase db;
    // MatchExtension ignores the content, so only the name picks this type; an unknown extension
    // gives the default type, which is in neither list, so the answer is false.
    const QMimeType byName = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QString type = byName.name();
    static const QStringList documents = {
        QStringLiteral("text/plain"),
        QStringLiteral("text/csv"),
        QStringLiteral("application/pdf"),
        QStringLiteral("application/rtf"),
        QStringLiteral("text/rtf"),
        QStringLiteral("application/msword"),
        QStringLiteral("application/vnd.ms-excel"),
        QStringLiteral("application/vnd.ms-powerpoint"),
        QStringLiteral("application/epub+zip"),
    };
    // Prefixes: any type that starts with one counts, such as image/png or any OpenDocument type.
    static const QStringList documentFamilies = {
        QStringLiteral("image/"),
        QStringLiteral("audio/"),
        QStringLiteral("video/"),
        QStringLiteral("application/vnd.oasis.opendocument."),
        QStringLiteral("application/vnd.openxmlformats-officedocument."),
    };
    const bool document =
        documents.contains(type) ||
        std::any_of(documentFamilies.begin(), documentFamilies.end(),
                    [&](const QString& family) { return type.startsWith(family); });
    if (!document)
        return false;
    // A program under the name of a document.
    const QMimeType byContent = db.mimeTypeForData(content);
    static const QStringList programs = {
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/java-archive"),
    };
    // inherits also follows the MIME parent types, so a subtype of a listed program type is
    // refused too.
    return std::none_of(programs.begin(), programs.end(),
                        [&](const QString& program) { return byContent.inherits(program); });
}

} // namespace RxObjectFiles

// --- the common part ---

TRichEditObject::~TRichEditObject() = default;

QStringList TRichEditObject::Verbs() const
{
    return {QStringLiteral("Open"), QStringLiteral("Save as")};
}

bool TRichEditObject::MayOpen(QWidget*)
{
    return true;
}

// A user who declines or cancels gets true; false comes only from a failed open or write, or from
// an unknown verb index.
bool TRichEditObject::DoVerb(int verb, QWidget* parent)
{
    if (verb == 0) {
        if (!MayOpen(parent))
            return true; // the user said no
        const QString file = FileName();
        // An empty FileName means the temporary copy could not be written, and counts as a
        // failure.
        return !file.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    }
    if (verb == 1) {
        // The host location is the dialog's caption; no file name is suggested.
        const QString target = RxObjectFiles::Choose(parent, Location(), QString());
        if (target.isEmpty())
            return true; // the user cancelled
        return AtomicFile::write(target, Content());
    }
    return false;
}

void TRichEditObject::SetHostNames(const QString& application, const QString& document)
{
    application_ = application;
    document_ = document;
}

// For document "Notes" in program "Editor" this gives "Notes - Editor"; an empty document, or one
// equal to the program, gives the program alone.
QString TRichEditObject::Location() const
{
    // The document's title and the program, as the object shows them.
    if (document_.isEmpty() || document_ == application_)
        return application_;
    return QStringLiteral("%1 - %2").arg(document_, application_);
}

// Destroying the QTemporaryDir removes its folder along with every file written into it.
void TRichEditObject::Close()
{
    closed_ = true;
    folder_.reset();
}

// The folder is made on first use and then reused; if it cannot be made nothing is kept, so the
// next call tries again. Writing under a name already there replaces that file.
QString TRichEditObject::TemporaryFile(const QString& name, const QByteArray& data)
{
    if (!folder_) {
        folder_ = std::make_unique<QTemporaryDir>();
        if (!folder_->isValid()) {
            folder_.reset();
            return {};
        }
    }
    // Only the last part of a stored name, so that no name reaches out of
    // the folder.
    QString base = QFileInfo(name).fileName();
    // "../../x.txt" keeps only "x.txt"; a name left empty, "." or ".." becomes "object".
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("object");
    const QString path = QDir(folder_->path()).filePath(base);
    if (!AtomicFile::write(path, data, 0600))
        return {};
    // The object has files on disk again, so it no longer counts as closed.
    closed_ = false;
    return path;
}

// --- pictures ---

TImageObject::TImageObject(const QImage& image) : image_(image) {}

TImageObject::TImageObject(const QByteArray& stored, const QSize& size)
    : stored_(stored), storedSize_(size)
{}

// The header's size is checked against the budget before any pixels are decoded, and the decoded
// image is checked again; only a picture that fits is charged. An 8000 by 4000 picture at 32 bits
// takes 128,000,000 bytes: from the full 268,435,456 it leaves 140,435,456, and 1,996,000 of
// height.
std::unique_ptr<TImageObject> TImageObject::FromData(const QByteArray& data, TPictureBudget* budget)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Bytes no image reader recognises give no object at all, unlike a picture over budget, which
    // still gives an undecoded one.
    if (!reader.canRead())
        return nullptr;
    if (budget) {
        // What the pixels take decoded, from the picture's header: the
        // format's depth (four bytes when it does not say).
        const QSize size = reader.size();
        if (size.isValid()) {
            const QImage::Format format = reader.imageFormat();
            const int bits = format == QImage::Format_Invalid
                                 ? 32
                                 : QImage::toPixelFormat(format).bitsPerPixel();
            // Depths under a byte count as 8 bits, so a 1-bit picture is charged one byte per
            // pixel.
            const qint64 bytes = qint64(size.width()) * size.height() * std::max(bits, 8) / 8;
            if (bytes > budget->bytes || size.height() > budget->height)
                return std::unique_ptr<TImageObject>(new TImageObject(data, size));
        }
        // The header may not say, or lie: the decoder stops at what is left.
        reader.setAllocationLimit(int(std::min<qint64>(budget->bytes >> 20, INT_MAX)) + 1);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return nullptr;
    // Checked again because the header may give no size, or a size other than what was decoded.
    if (budget) {
        if (image.sizeInBytes() > budget->bytes || image.height() > budget->height)
            return std::unique_ptr<TImageObject>(new TImageObject(data, image.size()));
        budget->bytes -= image.sizeInBytes();
        budget->height -= image.height();
    }
    return std::make_unique<TImageObject>(image);
}

QString TImageObject::label() const
{
    // An undecoded picture with a stored size shows it, such as "800 × 600"; without one it shows
    // its type name.
    return storedSize_.isValid()
               ? QStringLiteral("%1 × %2").arg(storedSize_.width()).arg(storedSize_.height())
               : TypeName();
}

QSizeF TImageObject::Size() const
{
    if (IsDecoded())
        return image_.size();
    const QFontMetrics metrics(QApplication::font());
    // The box holds a 36-pixel band for the icon over one line of text: at least 48 wide and 8
    // wider than the label.
    return QSizeF(std::max(48, metrics.horizontalAdvance(label()) + 8), 36 + metrics.height());
}

void TImageObject::Draw(QPainter& painter, const QRectF& rect) const
{
    if (IsDecoded()) {
        painter.drawImage(rect, image_);
        return;
    }
    const QIcon icon = StandardIcon(QStyle::SP_FileIcon);
    const QRectF iconRect(rect.center().x() - 16, rect.top() + 2, 32, 32);
    icon.paint(&painter, iconRect.toRect());
    painter.drawText(QRectF(rect.left(), rect.top() + 36, rect.width(), rect.height() - 36),
                     Qt::AlignHCenter | Qt::AlignTop, label());
}

QByteArray TImageObject::Data() const
{
    // Undecoded, the stored bytes come back unchanged, so a save writes them as they were; a
    // decoded picture is encoded as PNG again.
    if (!IsDecoded())
        return stored_;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image_.save(&buffer, "PNG");
    return bytes;
}

QString TImageObject::FileName()
{
    // Each call writes the current data again to picture.png in the object's folder.
    return TemporaryFile(QStringLiteral("picture.png"), Data());
}

// --- files ---

TFileObject::TFileObject(const QString& name, const QByteArray& content)
    : name_(QFileInfo(name).fileName()), content_(content)
{}

// The size is checked twice, before the read and by reading at most one byte past MaxSize, so a
// file that grew after the first check is still refused.
std::unique_ptr<TFileObject> TFileObject::FromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxSize)
        return nullptr;
    const QByteArray content = file.read(MaxSize + 1);
    if (content.size() > MaxSize)
        return nullptr;
    return std::make_unique<TFileObject>(path, content);
}

std::unique_ptr<TFileObject> TFileObject::FromData(const QByteArray& data)
{
    // The name in UTF-8, a zero byte, the content.
    const qsizetype zero = data.indexOf('\0');
    // -1 (no zero byte) and 0 (empty name) are both refused. "a.txt", a zero byte, then "hello"
    // gives the name "a.txt" and the content "hello".
    if (zero <= 0)
        return nullptr;
    return std::make_unique<TFileObject>(QString::fromUtf8(data.left(zero)), data.mid(zero + 1));
}

QByteArray TFileObject::Data() const
{
    return name_.toUtf8() + '\0' + content_;
}

QSizeF TFileObject::Size() const
{
    const QFontMetrics metrics(QApplication::font());
    return QSizeF(std::max(48, metrics.horizontalAdvance(name_) + 8), 36 + metrics.height());
}

void TFileObject::Draw(QPainter& painter, const QRectF& rect) const
{
    const QIcon icon = StandardIcon(QStyle::SP_FileIcon);
    const QRectF iconRect(rect.center().x() - 16, rect.top() + 2, 32, 32);
    icon.paint(&painter, iconRect.toRect());
    painter.drawText(QRectF(rect.left(), rect.top() + 36, rect.width(), rect.height() - 36),
                     Qt::AlignHCenter | Qt::AlignTop, name_);
}

QString TFileObject::FileName()
{
    return TemporaryFile(name_, content_);
}

// Documents open without a question; anything else gets a yes/no warning whose default button is
// the second one, with the program's name as caption when the object has no location.
bool TFileObject::MayOpen(QWidget* parent)
{
    if (RxObjectFiles::OpensWithoutAsking(name_, content_))
        return true;
    const QString caption = Location().isEmpty() ? QCoreApplication::applicationName() : Location();
    return MessageBoxService::MessageBox(
               parent, QStringLiteral("เปิดแฟ้ม %1? แฟ้มนี้อาจเป็นโปรแกรม").arg(name_), caption,
               MessageBoxService::MB_YESNO | MessageBoxService::MB_ICONWARNING |
                   MessageBoxService::MB_DEFBUTTON2) == MessageBoxService::IDYES;
}

// The names match the two classes' ClassName(); only pictures use the budget.
std::unique_ptr<TRichEditObject> CreateRichEditObject(const QString& className,
                                                      const QByteArray& data,
                                                      TPictureBudget* pictureBudget)
{
    if (className == QLatin1String("Image"))
        return TImageObject::FromData(data, pictureBudget);
    if (className == QLatin1String("File"))
        return TFileObject::FromData(data);
    return nullptr;
}

// --- drawing in the document ---

TRxObjectPainter::TRxObjectPainter(TRxCustomRichEdit* owner) : QObject(owner), owner_(owner) {}

// An id with no object gives a zero size, so its character takes no room.
QSizeF TRxObjectPainter::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const TRichEditObject* object =
        owner_->ObjectById(format.intProperty(RxQtFormat::ObjectProperty));
    return object ? object->Size() : QSizeF(0, 0);
}

void TRxObjectPainter::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                  const QTextFormat& format)
{
    // Nothing is drawn for an id the control no longer knows.
    if (const TRichEditObject* object =
            owner_->ObjectById(format.intProperty(RxQtFormat::ObjectProperty)))
        object->Draw(*painter, rect);
}
