#include "ui/file_drops.h"

#include <utility>

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "platform/page_file.h"
#include "platform/qt_text.h"
#include "ui/edit_box_text.h"

namespace kelvane {
namespace {

enum class Kind { page, picture, links, other };

Kind kind_of(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"html" || suffix == u"htm") return Kind::page;
    static const QStringList pictures = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                         QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("webp")};
    if (pictures.contains(suffix)) return Kind::picture;
    if (suffix == u"txt") return Kind::links;
    return Kind::other;
}

// The local files a drag carries, in order; empty for text and web links.
QStringList local_files(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files.append(url.toLocalFile());
    }
    return files;
}

Text message(const QString& text) { return from_qstring(text); }

QString file_name(const QString& path) { return QFileInfo(path).fileName(); }

class FileDrops final : public QObject {
public:
    FileDrops(QWidget& window, FileDropHooks hooks) : QObject(&window), hooks_(std::move(hooks)) {
        window.setAcceptDrops(true);
        window.installEventFilter(this);
        for (QPlainTextEdit* box : {hooks_.code_box, hooks_.link_box}) {
            // The viewport receives the drag events of a scroll area.
            box->installEventFilter(this);
            box->viewport()->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = local_files(drop->mimeData());
        if (files.isEmpty()) return false;
        if (hooks_.busy()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (type == QEvent::Drop) take(files, watched);
        return true;
    }

private:
    bool on_link_box(QObject* watched) const {
        return watched == hooks_.link_box || watched == hooks_.link_box->viewport();
    }

    void take(const QStringList& files, QObject* watched) {
        for (const QString& file : files) {
            switch (kind_of(file)) {
                case Kind::page:
                    load_page(file);
                    return;
                case Kind::picture:
                    pick_picture(file);
                    return;
                case Kind::links:
                    if (on_link_box(watched)) {
                        load_links(file);
                    } else {
                        show(message(QStringLiteral("链接文件请拖到下面的“已上传的图片链接”框中...")), file);
                    }
                    return;
                case Kind::other:
                    break;
            }
        }
        show(message(QStringLiteral("只能拖入网页（.html）、切片图片或链接文件（.txt）...")), files.front());
    }

    // True when the file was read; otherwise pane 1 tells why not.
    bool loaded(const LoadedFile& loaded, const QString& file) {
        const QString name = file_name(file);
        switch (loaded.status) {
            case LoadedFile::Status::loaded:
                return true;
            case LoadedFile::Status::too_large:
                show(message(QStringLiteral("文件太大（超过 20 MB），未载入：%1...").arg(name)), file);
                return false;
            case LoadedFile::Status::undecodable:
                show(message(QStringLiteral("无法识别文件编码，未载入：%1...").arg(name)), file);
                return false;
            case LoadedFile::Status::unreadable:
                break;
        }
        show(message(QStringLiteral("无法读取文件，未载入：%1...").arg(name)), file);
        return false;
    }

public:
    void load_page(const QString& file) {
        const Text path = from_qstring(file);
        const LoadedFile page = read_page_file(path);
        if (!loaded(page, file)) return;
        set_edit_box_text(*hooks_.code_box, page.text);
        hooks_.page_loaded(path);
        // A charset no BOM or meta named is said, so that a wrong guess is seen.
        QString name = file_name(file);
        if (!page.guessed_charset.empty()) {
            name += QStringLiteral("（未注明编码，已按 %1 读取）").arg(QString::fromStdString(page.guessed_charset));
        }
        if (!hooks_.smart_mode()) {
            show(message(QStringLiteral("已载入切片代码：%1...").arg(name)), file);
            return;
        }
        const Text picture = first_local_picture(page.text, path);
        if (!picture.empty()) {
            hooks_.pick_picture(picture);
            hooks_.show_message(message(QStringLiteral("已载入切片代码：%1，已识别到图片路径，请按说明操作...").arg(name)),
                                picture);
        } else if (!hooks_.has_picture()) {
            show(message(QStringLiteral("已载入切片代码：%1，请任意选择一张切片图片，以便软件识别图片路径...").arg(name)),
                 file);
        } else {
            show(message(QStringLiteral("已载入切片代码：%1...").arg(name)), file);
        }
    }

private:
    void pick_picture(const QString& file) {
        const Text path = from_qstring(file);
        hooks_.pick_picture(path);
        hooks_.show_message(hooks_.picture_message(), path);
    }

    void load_links(const QString& file) {
        const LoadedFile links = read_links_file(from_qstring(file));
        if (!loaded(links, file)) return;
        set_edit_box_text(*hooks_.link_box, links.text);
        show(message(QStringLiteral("已载入图片链接：%1...").arg(file_name(file))), file);
    }

    void show(const Text& text, const QString& file) { hooks_.show_message(text, from_qstring(file)); }

    FileDropHooks hooks_;
};

}  // namespace

PageLoader accept_file_drops(QWidget& window, FileDropHooks hooks) {
    FileDrops* drops = new FileDrops(window, std::move(hooks));
    return [drops](const Text& path) { drops->load_page(to_qstring(path)); };
}

bool is_page_file(const Text& path) { return kind_of(to_qstring(path)) == Kind::page; }

}  // namespace kelvane
