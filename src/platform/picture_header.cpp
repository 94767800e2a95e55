#include "platform/picture_header.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageIOHandler>
#include <QImageReader>
#include <QSize>

#include <string_view>

#include "engine/link_measure.h"
#include "platform/files.h"

namespace kelvane {
namespace {

// Enough for the headers of sliced pictures; a JPEG whose metadata runs
// longer (a camera's thumbnail) is read whole.
constexpr std::int64_t kHeaderBytes = 64 * 1024;

std::optional<PixelSize> pixel_size_of_bytes(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) {
        return PixelSize{.width = size.height(), .height = size.width()};
    }
    return PixelSize{.width = size.width(), .height = size.height()};
}

}  // namespace

std::optional<PixelSize> pixel_size_of_file(const Text& path) {
    const Bytes start = read_file_start(path, kHeaderBytes);
    if (const std::optional<PixelSize> size = pixel_size_of_bytes(start.data())) return size;
    if (start.size() < kHeaderBytes) return std::nullopt;
    const FileContent whole = read_file_within(path, kMaxPictureBytes);
    if (whole.status != FileContent::Status::read) return std::nullopt;
    return pixel_size_of_bytes(whole.bytes.data());
}

}  // namespace kelvane
