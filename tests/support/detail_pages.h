#pragma once
// Detail pages as they are made and uploaded, for smart mode run with real
// files and real downloads: colour bars of one size, slices whose upload
// lost 942 bytes, section headers of one template recompressed, slices of
// near pixel sizes, uploads scaled to another detail width. Needs a
// QGuiApplication.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "engine/size_rule.h"
#include "support/sliced_design.h"

namespace kelvane::testing {

// A page's slices in code order: each local file and its upload as the
// picture space serves it (empty: not uploaded), and the order in which
// their links are pasted.
struct DetailPage {
    std::vector<std::string> names;
    std::vector<std::string> files;
    std::vector<std::string> uploads;
    std::vector<std::size_t> link_order;  // slices; every uploaded one, in reverse, when empty

    void add(std::string name, std::string file, std::string upload) {
        names.push_back(std::move(name));
        files.push_back(std::move(file));
        uploads.push_back(std::move(upload));
    }
    std::vector<std::size_t> pasted() const {
        if (!link_order.empty()) return link_order;
        std::vector<std::size_t> order;
        for (std::size_t i = uploads.size(); i-- > 0;) {
            if (!uploads[i].empty()) order.push_back(i);
        }
        return order;
    }
};

inline std::string slice_name(std::size_t i, const char* extension = ".jpg") {
    return "详情_" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + extension;
}

inline QImage colour_bar(QColor colour) {
    QImage image(750, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Colour bars of one pixel size and one byte size, uploaded unchanged.
inline DetailPage colour_bars() {
    std::vector<std::string> files;
    for (const QColor colour : {QColor(220, 30, 30), QColor(30, 30, 220), QColor(30, 200, 30), QColor(20, 20, 90),
                                QColor(250, 250, 250)}) {
        files.push_back(encode(colour_bar(colour), "jpeg", 90));
    }
    std::size_t largest = 0;
    for (const std::string& file : files) largest = std::max(largest, file.size());
    DetailPage page;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string file = padded_jpeg(files[i], largest + 4);
        page.add(slice_name(i), file, file);
    }
    return page;
}

// Slice 2 carries 942 bytes of metadata its upload lost, which gives the
// upload the size of slice 1, uploaded unchanged.
inline DetailPage fallback_crossing() {
    QImage plain(750, 200, QImage::Format_RGB32);
    plain.fill(QColor(240, 235, 225));
    QPainter(&plain).fillRect(40, 60, 300, 80, QColor(200, 60, 40));
    const std::string second_upload = encode(design_slices(750, {200}, 31).front(), "jpeg", 85);
    const std::string first = padded_jpeg(encode(plain, "jpeg", 85), second_upload.size());
    DetailPage page;
    page.add(slice_name(0), first, first);
    page.add(slice_name(1), padded_jpeg(second_upload, second_upload.size() + kUploadSizeFallback), second_upload);
    return page;
}

inline const std::vector<QString>& section_titles() {
    static const std::vector<QString> titles = {QStringLiteral("售后服务"), QStringLiteral("物流说明"),
                                                QStringLiteral("尺码说明"), QStringLiteral("产品参数"),
                                                QStringLiteral("洗涤说明")};
    return titles;
}

// Section headers of one template, each upload recompressed another way.
inline DetailPage template_slices_recompressed() {
    const std::vector<QImage> slices = template_slices(750, 200, section_titles(), 11);
    const std::vector<Reencoding> ways = {{"jpeg q60", "jpeg", 60},
                                          {"webp q80", "webp", 80},
                                          {"jpeg q85 at 640 px", "jpeg", 85, false, 640.0 / 750.0},
                                          {"jpeg q50", "jpeg", 50},
                                          {"png as jpeg q90", "jpeg", 90}};
    DetailPage page;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const std::string file = encode(slices[i], "png");
        page.add(slice_name(i, ".png"), file, reencode(file, ways[i]));
    }
    page.link_order = {3, 0, 4, 2, 1};
    return page;
}

// Only one of the template's slices was uploaded.
inline DetailPage one_template_slice_uploaded() {
    DetailPage page = template_slices_recompressed();
    for (std::size_t i = 0; i < page.uploads.size(); ++i) {
        if (i != 2) page.uploads[i].clear();
    }
    page.link_order = {2};
    return page;
}

// Slices of 750 x 138 and 750 x 137 px of one template and one text, each
// uploaded recompressed at its own pixel size.
inline DetailPage near_pixel_sizes() {
    DetailPage page;
    for (const int height : {138, 137}) {
        const QImage slice = template_slices(750, height, {section_titles()[0]}, 5, true).front();
        const std::string file = encode(slice, "jpeg", 92, "slice");
        page.add(slice_name(page.names.size()), file, reencode(file, {"jpeg q80", "jpeg", 80}));
    }
    return page;
}

// 750 px slices uploaded at 790 px, the other common detail width.
inline DetailPage upscaled_uploads() {
    const std::vector<QImage> slices = design_slices(750, {300, 420, 260}, 77);
    DetailPage page;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const std::string file = encode(slices[i], "jpeg", 92, "slice");
        page.add(slice_name(i), file, reencode(file, {"jpeg q85 at 790 px", "jpeg", 85, false, 790.0 / 750.0}));
    }
    return page;
}

// The pages above, with the message a run over each ends with.
struct DetailPageCase {
    const char* name;
    DetailPage (*make)();
    const char* message;

    friend void PrintTo(const DetailPageCase& c, std::ostream* out) { *out << c.name; }
};

inline std::vector<DetailPageCase> detail_page_cases() {
    return {
        {"ColourBarsInReverseOrder", colour_bars, "替换完成并已复制..."},
        {"TheFallbackCrossing", fallback_crossing, "替换完成并已复制..."},
        {"TemplateSlicesRecompressed", template_slices_recompressed,
         "替换完成并已复制；5 张图片按内容匹配，请预览核对..."},
        {"OneTemplateSliceUploaded", one_template_slice_uploaded,
         "替换完成并已复制，但有 4 张图片未匹配到链接（已保留原地址）；1 张图片按内容匹配，请预览核对..."},
        {"NearPixelSizes", near_pixel_sizes, "替换完成并已复制；2 张图片按内容匹配，请预览核对..."},
        {"UpscaledUploads", upscaled_uploads, "替换完成并已复制；3 张图片按内容匹配，请预览核对..."},
    };
}

// True when the system's fonts draw the titles: without them the section
// headers of one template are all alike.
inline bool titles_drawn() {
    const std::vector<QImage> slices = template_slices(750, 200, section_titles(), 11);
    return slices[0] != slices[1];
}

}  // namespace kelvane::testing
