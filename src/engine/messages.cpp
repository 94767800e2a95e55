#include "engine/messages.h"

#include "text/encoding.h"
#include "text/text_ops.h"

namespace kelvane {

Text message_code_not_recognised() {
    return text_from_utf8("软件无法识别切片代码，请检查上面的代码是否为切片代码...");
}

Text message_links_not_recognised() {
    return text_from_utf8("已上传的图片链接 有误，请复制链接，不是复制代码哦...");
}

Text message_done() { return text_from_utf8("替换完成并已复制..."); }

Text message_done_with_missing_links(std::int32_t missing) {
    return concat_text({text_from_utf8("替换完成并已复制，但有 "), to_text(missing),
                        text_from_utf8(" 张图片没有对应的链接...")});
}

Text message_reading_local_pictures(std::int64_t number, std::int64_t total) {
    return concat_text({text_from_utf8("正在读取本地图片 "), to_text(number), "/", to_text(total), "..."});
}

Text message_downloading_pictures(std::int64_t done, std::int64_t total) {
    return concat_text({text_from_utf8("正在下载图片 "), to_text(done), "/", to_text(total), "..."});
}

}  // namespace kelvane
