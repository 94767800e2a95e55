#include "ui/window_messages.h"

#include "text/encoding.h"

namespace kelvane {

Text status_hint() { return text_from_utf8("提示："); }

Text message_start() {
    return text_from_utf8("请粘贴切片代码到上面框中...双击已上传的图片链接框，可清空内容");
}

Text message_code_cleared() { return text_from_utf8("已清空..."); }

Text message_code_copied() { return text_from_utf8("已复制..."); }

Text message_preview_opened() {
    return text_from_utf8("已打开默认浏览器预览效果，请观察弹出多页...");
}

Text message_no_picture_path() {
    return text_from_utf8("没有识别到图片路径，请重新选择切片图片（任意选一张）...");
}

Text message_picture_path_found() { return text_from_utf8("已识别到图片路径，请按说明操作..."); }

Text message_sequence_mode() { return text_from_utf8("请认真看上方说明，否则转换失效..."); }

Text message_smart_mode() {
    return text_from_utf8("请任意选择一张切片图片，以便软件识别图片路径...");
}

}  // namespace kelvane
