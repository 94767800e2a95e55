#include "engine/buffered_window.h"

namespace kelvane {

BufferedWindow::Slot* BufferedWindow::slot(EditBox box) {
    return const_cast<Slot*>(static_cast<const BufferedWindow*>(this)->slot(box));
}

const BufferedWindow::Slot* BufferedWindow::slot(EditBox box) const {
    switch (box) {
        case EditBox::编辑框1: return &code_;
        case EditBox::编辑框2: return &links_;
        case EditBox::编辑框_路径: return nullptr;
    }
    return nullptr;
}

Text BufferedWindow::text(EditBox box) const {
    const Slot* held = slot(box);
    if (held == nullptr) return target_.text(box);
    if (!held->text) held->text = target_.text(box);
    return *held->text;
}

void BufferedWindow::set_text(EditBox box, const Text& text) {
    Slot* held = slot(box);
    if (held == nullptr) {
        target_.set_text(box, text);
        return;
    }
    held->text = text;
    held->dirty = true;
}

void BufferedWindow::flush() {
    for (auto [box, held] : {std::pair{EditBox::编辑框1, &code_}, std::pair{EditBox::编辑框2, &links_}}) {
        if (!held->dirty) continue;
        target_.set_text(box, *held->text);
        held->dirty = false;
    }
}

}  // namespace kelvane
