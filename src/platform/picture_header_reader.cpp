#include "platform/picture_header_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "engine/link_measure.h"
#include "platform/files.h"

namespace kelvane {

PictureHeader read_picture_header(const Text& path) {
    PictureHeader header;
    header.bytes = file_size(path);
    // A header is in the first few kilobytes, but a JPEG's frame size may
    // follow a thumbnail or a colour profile: then more is read.
    for (std::int64_t count = 64 * 1024;; count *= 8) {
        const Bytes start = read_file_start(path, count);
        QByteArray data = QByteArray::fromRawData(start.data().data(), static_cast<qsizetype>(start.data().size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        header.format = reader.format().toLower().toStdString();
        if (size.isValid()) {
            header.width = size.width();
            header.height = size.height();
            return header;
        }
        if (start.size() < count || count >= kMaxPictureBytes) return header;
    }
}

}  // namespace kelvane
