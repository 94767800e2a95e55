#pragma once
// A synthetic page design drawn at run time and cut into slices, and the ways
// a picture space re-encodes an upload. Deterministic for a given seed.
// Shared by the tests and the benchmarks; needs a QGuiApplication.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kelvane::testing {

// A page `width` pixels wide and as tall as the heights together: stretches
// of gradient, paragraphs of text-like strokes on white, blocks of colour,
// shapes, and a noisy "photo"; cut into one slice per height, top to bottom.
inline std::vector<QImage> design_slices(int width, const std::vector<int>& heights, std::uint32_t seed) {
    int total = 0;
    for (const int h : heights) total += h;
    QImage page(width, total, QImage::Format_RGB32);
    page.fill(Qt::white);
    std::mt19937 random(seed);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, std::max(low, high))(random);
    };
    const auto colour = [&] { return QColor(pick(0, 255), pick(0, 255), pick(0, 255)); };

    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    int y = 0;
    int section = 0;
    while (y < total) {
        const int height = pick(120, 420);
        const QRect area(0, y, width, height);
        switch (section++ % 5) {
            case 0: {  // a banner: gradient, a shape, a few blocks
                QLinearGradient gradient(area.topLeft(), area.bottomRight());
                gradient.setColorAt(0, colour());
                gradient.setColorAt(1, colour());
                painter.fillRect(area, gradient);
                painter.setBrush(colour());
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(QPoint(pick(100, width - 100), y + height / 2), pick(40, 90), pick(30, 60));
                for (int i = 0; i < 3; ++i) {
                    painter.fillRect(pick(0, width - 150), y + pick(0, height - 40), pick(60, 150), pick(20, 40),
                                     colour());
                }
                break;
            }
            case 1:    // paragraphs: rows of dark strokes of word-like lengths on white
            case 3: {
                painter.fillRect(area, QColor(250, 250, 250));
                const QColor ink(pick(20, 90), pick(20, 90), pick(20, 90));
                for (int line = y + 20; line + 14 < y + height - 10; line += pick(22, 30)) {
                    int x = 40 + pick(0, 20);
                    const int end = width - pick(40, 200);
                    while (x < end) {
                        const int word = pick(12, 70);
                        painter.fillRect(x, line, std::min(word, end - x), pick(9, 13), ink);
                        x += word + pick(6, 10);
                    }
                }
                break;
            }
            case 2: {  // a product grid: tiles of colour with shapes on them
                painter.fillRect(area, colour().lighter(160));
                const int tiles = pick(2, 4);
                const int tile = (width - 20 * (tiles + 1)) / tiles;
                for (int t = 0; t < tiles; ++t) {
                    const QRect box(20 + t * (tile + 20), y + 15, tile, height - 30);
                    QRadialGradient glow(box.center(), box.width() / 2.0);
                    glow.setColorAt(0, colour());
                    glow.setColorAt(1, colour());
                    painter.fillRect(box, glow);
                    painter.setBrush(colour());
                    painter.setPen(QPen(colour(), 3));
                    QPainterPath star;
                    star.addRoundedRect(box.adjusted(tile / 4, box.height() / 4, -tile / 4, -box.height() / 4), 12, 12);
                    painter.drawPath(star);
                }
                break;
            }
            case 4: {  // a "photo": smooth colour with fine noise
                const QColor a = colour();
                const QColor b = colour();
                for (int row = y; row < std::min(y + height, total); ++row) {
                    auto* line = reinterpret_cast<QRgb*>(page.scanLine(row));
                    for (int x = 0; x < width; ++x) {
                        const double t = (x + (row - y) * 0.7) / (width + height * 0.7);
                        const int noise = pick(-18, 18);
                        line[x] = qRgb(std::clamp(int(a.red() * (1 - t) + b.red() * t) + noise, 0, 255),
                                       std::clamp(int(a.green() * (1 - t) + b.green() * t) + noise, 0, 255),
                                       std::clamp(int(a.blue() * (1 - t) + b.blue() * t) + noise, 0, 255));
                    }
                }
                break;
            }
        }
        y += height;
    }
    painter.end();

    std::vector<QImage> slices;
    int top = 0;
    for (const int h : heights) {
        slices.push_back(page.copy(0, top, width, h));
        top += h;
    }
    return slices;
}

// Slices of one template, as detail pages repeat it for each section: the
// same background, header band, ornaments and layout in each, with its own
// title (售后服务, 物流说明...) and, unless `same_body`, its own line of body
// text. `width` x `height` each; the text is drawn with the system's fonts.
inline std::vector<QImage> template_slices(int width, int height, const std::vector<QString>& titles,
                                           std::uint32_t seed, bool same_body = false) {
    std::mt19937 random(seed);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QColor band(pick(20, 200), pick(20, 200), pick(20, 200));
    const QColor paper(pick(235, 255), pick(235, 255), pick(230, 250));
    const QColor ink(pick(30, 90), pick(30, 90), pick(30, 90));
    const int band_height = height * pick(40, 55) / 100;
    const QStringList bodies = {
        QStringLiteral("七天无理由退换，质量问题包邮"), QStringLiteral("下单后四十八小时内发货"),
        QStringLiteral("请对照尺码表选择合适尺码"),   QStringLiteral("面料成分及洗涤方式见吊牌"),
        QStringLiteral("模特身高一米七，穿着 M 码"),   QStringLiteral("做工精细，走线平整"),
        QStringLiteral("颜色以实物为准，略有色差"),   QStringLiteral("正品保证，假一赔十"),
        QStringLiteral("请勿暴晒，低温熨烫"),         QStringLiteral("拍下备注颜色尺码"),
    };
    std::vector<QImage> slices;
    for (std::size_t t = 0; t < titles.size(); ++t) {
        QImage slice(width, height, QImage::Format_RGB32);
        slice.fill(paper);
        QPainter painter(&slice);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QLinearGradient gradient(0, 0, width, band_height);
        gradient.setColorAt(0, band);
        gradient.setColorAt(1, band.lighter(130));
        painter.fillRect(0, 0, width, band_height, gradient);
        painter.setPen(QPen(QColor(255, 255, 255, 180), 2));
        painter.drawLine(width / 10, band_height - 8, width * 9 / 10, band_height - 8);
        painter.setBrush(band.darker(120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(width / 8, band_height / 2), band_height / 4, band_height / 4);
        painter.drawEllipse(QPoint(width * 7 / 8, band_height / 2), band_height / 4, band_height / 4);

        QFont title_font;
        title_font.setPixelSize(std::max(10, band_height * 45 / 100));
        title_font.setBold(true);
        painter.setFont(title_font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, width, band_height - 8), Qt::AlignCenter, titles[t]);

        QFont body_font;
        body_font.setPixelSize(std::max(8, (height - band_height) * 30 / 100));
        painter.setFont(body_font);
        painter.setPen(ink);
        const QString body = bodies[static_cast<qsizetype>(same_body ? 0 : t % bodies.size())];
        painter.drawText(QRect(width / 12, band_height, width * 5 / 6, height - band_height), Qt::AlignCenter, body);
        painter.end();
        slices.push_back(slice);
    }
    return slices;
}

// Encoded bytes of `image` in `format` ("jpeg", "png", "webp", "gif", "bmp");
// quality -1 for the writer's default. `comment` goes into the file's metadata.
inline std::string encode(const QImage& image, const char* format, int quality = -1, const QString& comment = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!comment.isEmpty()) writer.setText("Description", comment);
    if (!writer.write(image)) return {};
    return bytes.toStdString();
}

// `jpeg` grown to exactly `size` bytes by a comment segment after its start
// marker, as an editor's metadata grows a file; the pixels stay the same.
// Needs `size` to be `jpeg` itself or at least 4 bytes more (at most 64 KB more).
inline std::string padded_jpeg(const std::string& jpeg, std::size_t size) {
    if (size == jpeg.size()) return jpeg;
    if (size < jpeg.size() + 4 || size > jpeg.size() + 65'537 || jpeg.size() < 2) return {};
    const std::size_t length = size - jpeg.size() - 2;  // the segment's length counts its own two bytes
    std::string segment = "\xFF\xFE";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment += std::string(length - 2, 'k');
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// How a picture space may change an upload.
struct Reencoding {
    std::string name;
    const char* format;
    int quality;          // -1: the writer's default
    bool palette = false; // reduced to 8-bit colour first
    double scale = 1.0;   // uniformly: < 1 shrinks, > 1 enlarges
};

inline std::vector<Reencoding> reencodings() {
    return {
        {"jpeg q95", "jpeg", 95},        {"jpeg q90", "jpeg", 90},   {"jpeg q85", "jpeg", 85},
        {"jpeg q80", "jpeg", 80},        {"jpeg q75", "jpeg", 75},   {"jpeg q70", "jpeg", 70},
        {"jpeg q60", "jpeg", 60},        {"png re-encoded", "png", 9}, {"png 8-bit palette", "png", -1, true},
        {"webp q80", "webp", 80},        {"bmp", "bmp", -1},
        {"jpeg q80 scaled 1/2", "jpeg", 80, false, 0.5},
        {"jpeg q85 scaled 0.853", "jpeg", 85, false, 640.0 / 750.0},
    };
}

// More of them, as detail pages' picture spaces serve uploads: lower quality,
// scaled to other detail widths, up as well as down.
inline std::vector<Reencoding> detail_width_reencodings() {
    return {
        {"jpeg q50", "jpeg", 50},
        {"webp q75 scaled 700/750", "webp", 75, false, 700.0 / 750.0},
        {"jpeg q85 scaled up 790/750", "jpeg", 85, false, 790.0 / 750.0},
        {"png scaled up 800/750", "png", -1, false, 800.0 / 750.0},
    };
}

// The upload as the picture space serves it: decoded from `original`,
// changed as `how` says, encoded again without metadata.
inline std::string reencode(const std::string& original, const Reencoding& how) {
    QImage image = QImage::fromData(QByteArray::fromRawData(original.data(), static_cast<qsizetype>(original.size())));
    if (how.scale != 1.0) {
        image = image.scaled(static_cast<int>(image.width() * how.scale + 0.5),
                             static_cast<int>(image.height() * how.scale + 0.5), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    if (how.palette) image = image.convertToFormat(QImage::Format_Indexed8);
    return encode(image, how.format, how.quality);
}

}  // namespace kelvane::testing
