#include "engine/replace_command.h"

#include "engine/messages.h"
#include "engine/slice_code.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

bool holds_links(const Text& links) {
    return find_text(links, kLinkSchemeHttp, 1, false) != -1 ||
           find_text(links, kLinkSchemeHttps, 1, false) != -1;
}

}  // namespace

void replace_and_copy(Window& window, PictureSizes& sizes) {
    if (find_text(window.text(EditBox::编辑框1), kFirstPictureNumber, 1, false) == -1) {
        window.set_status_text(1, message_code_not_recognised());
        return;
    }
    if (!holds_links(window.text(EditBox::编辑框2))) {
        window.set_status_text(1, message_links_not_recognised());
        return;
    }
    if (window.is_checked(RadioButton::单选框2)) {
        replace_in_sequence(window);
    }
    // Each radio button is tested on its own, the second after the first mode ran.
    if (window.is_checked(RadioButton::单选框1)) {
        replace_by_size(window, sizes);
    }
}

}  // namespace kelvane
