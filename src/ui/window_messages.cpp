#include "ui/window_messages.h"

#include <cstdint>

#include "text/encoding.h"
#include "text/text_ops.h"

namespace kelvane {

Text status_hint() { return text_from_utf8("提示："); }

Text message_start() {
    return text_from_utf8("请粘贴切片代码到上面框中...双击已上传的图片链接框，可清空内容");
}

Text message_code_cleared() { return text_from_utf8("已清空..."); }

Text message_code_copied() { return text_from_utf8("已复制..."); }

Text message_copy_failed() { return text_from_utf8("复制失败，剪贴板没有接受内容，请重试..."); }

Text message_replaced_copy_failed() {
    return text_from_utf8("替换完成，但复制到剪贴板失败，请点“复制 ↑”重试...");
}

Text message_replace_cancelled() { return text_from_utf8("已取消替换，代码、链接和剪贴板都没有改动..."); }

Text message_second_escape_closes() { return text_from_utf8("再按一次 Esc 关闭窗口，框中的代码和链接不会保留"); }

Text message_second_escape_loses_clipboard() {
    return text_from_utf8("再按一次 Esc 关闭窗口，复制的代码会随窗口一起丢失（没有剪贴板管理器保留），请先粘贴");
}

Text tool_tip_more_lines(std::size_t total, bool check_page) {
    return concat_text({text_from_utf8("…共 "), to_text(static_cast<std::int64_t>(total)),
                        text_from_utf8(check_page ? " 条，点击查看配对核对页" : " 条")});
}

Text message_preview_opened() {
    return text_from_utf8("已打开默认浏览器预览效果，请观察弹出多页...");
}

Text message_preview_opened_not_found(std::size_t not_found, std::size_t total) {
    if (not_found == total) {
        return concat_text({text_from_utf8("已打开预览，但找不到代码中的 "), to_text(static_cast<std::int64_t>(total)),
                            text_from_utf8(" 张本地图片：请把一张切片图片或切片网页拖到窗口上，再点“预览”...")});
    }
    return concat_text({text_from_utf8("已打开预览，但代码中有 "), to_text(static_cast<std::int64_t>(not_found)), "/", to_text(static_cast<std::int64_t>(total)),
                        text_from_utf8(" 张本地图片找不到（显示为破图）...")});
}

Text preview_note_not_found(std::size_t not_found, std::size_t total) {
    if (not_found == total) {
        return concat_text({text_from_utf8("Kelvane：找不到代码中的 "), to_text(static_cast<std::int64_t>(total)),
                            text_from_utf8(" 张本地图片，所以显示为破图。请把一张切片图片（或切片网页）拖到 Kelvane "
                                           "窗口上，再点“预览”。")});
    }
    return concat_text({text_from_utf8("Kelvane：代码中的 "), to_text(static_cast<std::int64_t>(total)), text_from_utf8(" 张本地图片有 "), to_text(static_cast<std::int64_t>(not_found)),
                        text_from_utf8(" 张找不到，显示为破图。")});
}

Text message_preview_not_written() { return text_from_utf8("无法保存预览文件 yl.html，未能预览..."); }

Text message_preview_not_opened(const Text& path) {
    return concat_text({text_from_utf8("已保存预览文件，但无法打开默认浏览器，请手动打开 "), path, "..."});
}

Text check_page_hint() { return text_from_utf8("点击（或按 F2）查看配对核对页"); }

Text message_check_page_not_written() { return text_from_utf8("无法保存配对核对页 pairs.html..."); }

Text message_check_page_not_opened(const Text& path) {
    return concat_text({text_from_utf8("已保存配对核对页，但无法打开默认浏览器，请手动打开 "), path, "..."});
}

Text message_check_page_slices_not_found() {
    return text_from_utf8("配对核对页找不到本地切片：请把一张切片图片或切片网页拖到窗口上，再按 F2...");
}

Text message_check_page_slices_missing(std::size_t not_found, std::size_t total) {
    return concat_text({text_from_utf8("配对核对页中有 "), to_text(static_cast<std::int64_t>(not_found)), "/", to_text(static_cast<std::int64_t>(total)), text_from_utf8(" 张本地切片找不到...")});
}

Text message_with_cancel_hint(const Text& progress) {
    return concat_text({progress, text_from_utf8("（按 Esc 取消）")});
}

Text message_no_picture_path() {
    return text_from_utf8("没有识别到图片路径，请重新选择切片图片（任意选一张）...");
}

Text message_picture_path_found() { return text_from_utf8("已识别到图片路径，请按说明操作..."); }

Text message_pictures_partly_found(std::size_t found, std::size_t total) {
    return concat_text({text_from_utf8("此图片所在文件夹中只找到代码中 "), to_text(static_cast<std::int64_t>(found)), "/",
                        to_text(static_cast<std::int64_t>(total)),
                        text_from_utf8(" 张图片，请确认选择的是本代码的切片图片...")});
}

Text message_slice_noted(std::size_t found, std::size_t total) {
    if (found == total) {
        return text_from_utf8("已识别到切片图片所在文件夹，预览和配对核对页将显示本地切片...");
    }
    return concat_text({text_from_utf8("此图片所在文件夹中只找到代码中 "), to_text(static_cast<std::int64_t>(found)), "/", to_text(static_cast<std::int64_t>(total)),
                        text_from_utf8(" 张图片，预览和配对核对页只能显示这些本地切片...")});
}

Text message_sequence_mode() { return text_from_utf8("请认真看上方说明，否则转换失效..."); }

Text message_smart_mode() {
    return text_from_utf8("请任意选择一张切片图片，以便软件识别图片路径...");
}

Text with_marked_characters(const Text& message, std::size_t marked) {
    if (marked == 0) return message;
    return concat_text({text_from_utf8("注意：框中有 "), to_text(static_cast<std::int64_t>(marked)),
                        text_from_utf8(" 个无法处理的字符（如空字符 NUL），已换成 \uFFFD；"), message});
}

}  // namespace kelvane
