#include "platform/picture_header_reader.h"

#include <algorithm>

#include <QBuffer>
#include <QByteArray>
#include <QImageIOHandler>
#include <QImageReader>

#include "engine/link_measure.h"
#include "platform/files.h"

namespace kelvane {

PictureHeader read_picture_header(const Text& path) {
    PictureHeader header;
    header.bytes = file_size(path);
    // A header is in the first few kilobytes, but a JPEG's frame size may
    // follow a thumbnail or a colour profile: then more is read.
    for (std::int64_t count = 64 * 1024;; count = std::min(count * 8, kMaxPictureBytes)) {
        const Bytes start = read_file_start(path, count);
        QByteArray data = QByteArray::fromRawData(start.data().data(), static_cast<qsizetype>(start.data().size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        header.format = reader.format().toLower().toStdString();
        if (size.isValid() && !size.isEmpty()) {
            const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
            header.width = turned ? size.height() : size.width();
            header.height = turned ? size.width() : size.height();
            return header;
        }
        if (start.size() < count || count >= kMaxPictureBytes) return header;
    }
}

std::optional<PixelSize> pixel_size_of_file(const Text& path) {
    const PictureHeader header = read_picture_header(path);
    if (header.width <= 0 || header.height <= 0) return std::nullopt;
    return PixelSize{.width = header.width, .height = header.height};
}

}  // namespace kelvane
