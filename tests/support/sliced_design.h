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

// How a picture space may change an upload.
struct Reencoding {
    std::string name;
    const char* format;
    int quality;          // -1: the writer's default
    bool palette = false; // reduced to 8-bit colour first
    double scale = 1.0;   // uniformly, < 1 shrinks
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

// The upload as the picture space serves it: decoded from `original`,
// changed as `how` says, encoded again without metadata.
inline std::string reencode(const std::string& original, const Reencoding& how) {
    QImage image = QImage::fromData(QByteArray::fromRawData(original.data(), static_cast<qsizetype>(original.size())));
    if (how.scale < 1.0) {
        image = image.scaled(static_cast<int>(image.width() * how.scale + 0.5),
                             static_cast<int>(image.height() * how.scale + 0.5), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    if (how.palette) image = image.convertToFormat(QImage::Format_Indexed8);
    return encode(image, how.format, how.quality);
}

}  // namespace kelvane::testing
