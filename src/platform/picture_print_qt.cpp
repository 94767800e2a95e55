#include "platform/picture_print_qt.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/link_measure.h"
#include "platform/files.h"

namespace kelvane {
namespace {

enum class Format { unknown, jpeg, png, gif, bmp, webp };

bool starts_with(std::string_view bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

Format format_of(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (starts_with(bytes, "\xFF\xD8\xFF"sv)) return Format::jpeg;
    if (starts_with(bytes, "\x89PNG\r\n\x1A\n"sv)) return Format::png;
    if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) return Format::gif;
    if (starts_with(bytes, "BM"sv)) return Format::bmp;
    if (bytes.size() >= 12 && starts_with(bytes, "RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv) return Format::webp;
    return Format::unknown;
}

std::uint32_t little_endian_32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return value;
}

// Whether the bytes reach the format's end. The readers decode a cut-off
// JPEG or GIF without complaint, filling the rest with grey; such a picture
// is not the one uploaded.
bool complete(Format format, std::string_view bytes) {
    using namespace std::string_view_literals;
    switch (format) {
        case Format::jpeg: {
            // An end-of-image marker after the first start-of-scan; one
            // inside an embedded thumbnail comes before it.
            const std::size_t scan = bytes.find("\xFF\xDA"sv);
            return scan != std::string_view::npos && bytes.find("\xFF\xD9"sv, scan) != std::string_view::npos;
        }
        case Format::png:
            return bytes.find("IEND"sv) != std::string_view::npos;
        case Format::gif: {
            // The trailer, possibly followed by padding.
            const std::size_t last = bytes.find_last_not_of('\0');
            return last != std::string_view::npos && bytes[last] == '\x3B';
        }
        case Format::webp:
            // The RIFF size counts everything after its own eight bytes.
            return std::uint64_t{little_endian_32(bytes, 4)} + 8 <= bytes.size();
        case Format::bmp:
            return true;  // the reader refuses a short pixel array
        case Format::unknown:
            return false;
    }
    return false;
}

const char* reader_format(Format format) {
    switch (format) {
        case Format::jpeg: return "jpeg";
        case Format::png: return "png";
        case Format::gif: return "gif";
        case Format::bmp: return "bmp";
        case Format::webp: return "webp";
        case Format::unknown: return "";
    }
    return "";
}

}  // namespace

std::optional<PicturePrint> print_of_image(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    // 32-bit pixels are blue, green, red, alpha in memory on little-endian
    // machines, as the JPEG reader gives them: read without a conversion.
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN &&
        (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)) {
        return print_of_pixels(image.width(), image.height(), image.constBits(),
                               static_cast<std::size_t>(image.bytesPerLine()), PixelOrder::bgra);
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) return std::nullopt;
    return print_of_pixels(rgba.width(), rgba.height(), rgba.constBits(), static_cast<std::size_t>(rgba.bytesPerLine()),
                           PixelOrder::rgba);
}

std::optional<PicturePrint> print_of_bytes(std::string_view bytes) {
    const Format format = format_of(bytes);
    if (format == Format::unknown || !complete(format, bytes)) return std::nullopt;
    // No copy: the reader works on the caller's bytes.
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer, reader_format(format));
    reader.setDecideFormatFromContent(false);
    // As a browser shows it: turned by its orientation tag.
    reader.setAutoTransform(true);
    QImage image;
    if (!reader.read(&image)) return std::nullopt;
    return print_of_image(image);
}

std::optional<PicturePrint> print_of_file(const Text& path) {
    // No picture is this large: such a file is not read at all.
    if (file_size(path) > kMaxPictureBytes) return std::nullopt;
    const Bytes bytes = read_file(path);
    return print_of_bytes(std::string_view(bytes.data()));
}

}  // namespace kelvane
