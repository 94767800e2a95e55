#include "ui/instructions.h"

#include <array>
#include <string_view>

#include "text/encoding.h"

namespace kelvane {
namespace {

using Lines = std::array<std::string_view, 8>;

constexpr Lines kSequenceLines = {
    "使用说明：",
    "1.请将切片代码放在上面框中",
    "2.将切片图片上传到图片空间",
    "3.在图片空间右上角，排序，选择名称↑,如果已是按12345...排列可忽略这一步",
    "4.排序完成点击左上角 已选择0个文件夹和*张图片，或手工选择多图",
    "5.选择多图后点击复制多图按扭",
    "6.在弹出窗口中选择复制链接，其它选项切勿勾选。",
    "7.将复制好的图片链接粘贴到本框中，点击替换并复制即可。",
};

constexpr Lines kSmartLines = {
    "使用说明：",
    "1.请将切片代码放在上面框中",
    "2.将切片图片上传到图片空间",
    "3.请任意选择一张图片，软件会按选择的图片路径智能匹配。",
    "4.无需按序号的顺序复制图片空间的图片链接，软件会自动识别。",
    "5.选择多图后点击复制多图按扭",
    "6.在弹出窗口中选择复制链接，其它选项切勿勾选。",
    "7.将复制好的图片链接粘贴到本框中，点击替换并复制即可。",
};

Text join_lines(const Lines& lines) {
    std::string utf8;
    for (const std::string_view line : lines) {
        if (!utf8.empty()) utf8 += "\r\n";
        utf8 += line;
    }
    return text_from_utf8(utf8);
}

}  // namespace

Text sequence_instructions() { return join_lines(kSequenceLines); }

Text smart_instructions() { return join_lines(kSmartLines); }

}  // namespace kelvane
